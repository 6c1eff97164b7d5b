/*
 * Serves the desktop's page, its JSON, its pictures and a stream of updates over HTTP on the
 * loopback address, and takes taps and presses back. bind() must come first: it settles the port,
 * from which routes() builds the Host and origin that requests are checked against; start() then
 * runs the accept loop on its own thread until stop() joins it. A request passes the pre-routing
 * checks before a route sees it, and the routes turn it into calls on the shared LiveDesktop.
 * Handlers run on pool threads, several at once, so they keep no state here but the count of open
 * streams.
 */
#include "PageServer.hpp"

#include "EventLog.hpp"
#include "PageFiles.hpp"

#include <httplib.h>

#include <atomic>
#include <cmath>

namespace widgethost::serve {
namespace {

// Used twice: as the limit on open streams and in the size of the thread pool, so that raising it
// also adds the threads the streams occupy.
constexpr int maxEventStreams = 16;
constexpr std::chrono::seconds keepAliveEvery{15};

// Gives the reason as a plain text body. Handlers return its void result directly, which ends them
// with the refusal as their answer.
void refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// A parameter the request lacks arrives at the parser as an empty text, so absent and empty are
// judged alike there.
std::optional<Look> lookOf(const httplib::Request& request) {
    return Look::parse(request.get_param_value("scheme"), request.get_param_value("mode"), request.get_param_value("scale"));
}

// Reads a decimal ID digit by digit: "042" goes 0, 4, 42. Six digits at most keep the result at or
// below 999999, so the multiplication cannot overflow; an empty text, a sign or any other
// character gives nothing.
std::optional<std::size_t> widgetID(const std::string& text) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    std::size_t id = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + static_cast<std::size_t>(c - '0');
    }
    return id;
}

// An event's data holds no line break: JSON as dumped has none.
std::string eventText(const std::string& json) { return "event: update\ndata: " + json + "\n\n"; }

}  // namespace

// The desktop is held by reference and must outlive the server, whose handlers use it from their
// own threads.
PageServer::PageServer(LiveDesktop& desktop, AccessToken token)
    : desktop_(desktop), token_(std::move(token)), server_(std::make_unique<httplib::Server>()) {}

// The serving thread uses this object, and destroying a thread that is still joinable would end
// the process, so it is joined before any member goes.
PageServer::~PageServer() { stop(); }

foundation::Result<void> PageServer::bind(int port) {
    // Loopback only: the page is never reachable from another machine.
    if (port == 0) {
        // With port 0 the system picks the port, and the call returns the one it picked.
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return foundation::Failure{"cannot listen on 127.0.0.1"};
    } else if (!server_->bind_to_port("127.0.0.1", port)) {
        return foundation::Failure{"cannot listen on 127.0.0.1:" + std::to_string(port) + " (in use?)"};
    } else {
        port_ = port;
    }
    // Only now is the port known, and the handlers copy the expected Host made from it.
    routes();
    return {};
}

// Meaningful only after a successful bind(): until then the port is 0. The page file itself is
// served without a token; the query carries it for the page's script to read.
std::string PageServer::address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_.text(); }

// Needs a successful bind() first, since the thread only listens on the socket already bound. The
// thread keeps a pointer to this object.
void PageServer::start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

// Stopping first makes the listening call return; joining before that would wait forever. The
// joinable check lets it be called without start(), or again from the destructor.
void PageServer::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

void PageServer::routes() {
    auto& server = *server_;
    // Event streams hold a thread each for as long as a page is open: the pool leaves room for them.
    server.new_task_queue = [] { return new httplib::ThreadPool(maxEventStreams + 16); };
    // 16 KiB is ample for the small JSON objects a tap or a press sends.
    server.set_payload_max_length(16 * 1024);
    // Small answers go out at once, not after the peer's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    // Sent with the answers of every route, refusals included. The content policy starts from
    // nothing and allows only this server's own script, style, images and connections, so an
    // inline script or style in the page would not run or apply.
    server.set_default_headers({
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy", "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    });

    const std::string expectedHost = "127.0.0.1:" + std::to_string(port_);
    const std::string origin = "http://" + expectedHost;
    // Runs before routing: Handled ends the request with the response as filled in, Unhandled
    // passes it on to its route. The two texts are captured by copy because the handler outlives
    // this method.
    server.set_pre_routing_handler([this, expectedHost, origin](const httplib::Request& request, httplib::Response& response) {
        using Handled = httplib::Server::HandlerResponse;
        // Logs the path without its query, so a token given as a parameter does not end up in the
        // log.
        const auto deny = [&](int status, const std::string& reason) {
            logEvent("refused " + request.method + " " + request.path + ": " + reason);
            refuse(response, status, reason);
            return Handled::Handled;
        };
        // A name that resolves to this address is not this page: only the address itself is.
        if (request.get_header_value_count("Host") != 1 || request.get_header_value("Host") != expectedHost)
            return deny(403, "this page answers only to Host " + expectedHost);
        // This also turns away OPTIONS, so a browser's preflight for a request from another origin
        // fails.
        if (request.method != "GET" && request.method != "POST") return deny(405, "only GET and POST are served");
        // One range at most: the server would build an answer of every range asked for, overlapping or
        // not, each with its own headers.
        if (request.get_header_value("Range").find(',') != std::string::npos) return deny(416, "one range at most is served");
        // The page's own files hold nothing of the desktop and do nothing by themselves: they are what
        // reads the token from the address and sends it along.
        const bool pageFile = request.method == "GET" && (request.path == "/" || request.path == "/page.js" || request.path == "/page.css");
        // The query form is needed beside the header because an EventSource or an image element
        // cannot set headers of its own.
        if (!pageFile && !token_.matches(request.get_header_value("X-Access-Token")) &&
            !token_.matches(request.get_param_value("token")))
            return deny(403, "the access token is missing or wrong");
        if (request.method == "POST") {
            const std::string type = request.get_header_value("Content-Type");
            // Compares only the start, so "application/json; charset=utf-8" passes. A plain HTML
            // form cannot send this type.
            if (type.rfind("application/json", 0) != 0) return deny(415, "actions take a JSON body");
            // Origin and Sec-Fetch-Site are checked only when present: clients other than browsers
            // may leave them out, and they still need the token.
            if (request.has_header("Origin") && request.get_header_value("Origin") != origin)
                return deny(403, "actions are taken only from this page");
            if (request.has_header("Sec-Fetch-Site") && request.get_header_value("Sec-Fetch-Site") != "same-origin")
                return deny(403, "actions are taken only from this page");
        }
        return Handled::Unhandled;
    });

    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(pageFile("index.html")), "text/html; charset=utf-8");
    });
    server.Get("/page.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(pageFile("page.js")), "text/javascript; charset=utf-8");
    });
    server.Get("/page.css", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(pageFile("page.css")), "text/css; charset=utf-8");
    });

    server.Get("/api/desktop", [this](const httplib::Request& request, httplib::Response& response) {
        const auto look = lookOf(request);
        if (!look) return refuse(response, 400, "scheme, mode and scale are needed");
        response.set_content(desktop_.describe(*look).dump(), "application/json");
    });

    // The pattern admits digits of any length; widgetID then bounds them.
    server.Get(R"(/picture/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto look = lookOf(request);
        const auto id = widgetID(request.matches[1]);
        if (!look || !id) return refuse(response, 400, "scheme, mode and scale are needed");
        const auto png = desktop_.picture(*id, *look);
        if (!png) return refuse(response, 404, "no such widget");
        response.set_content(*png, "image/png");
    });

    server.Get(R"(/control-image/([A-Za-z0-9._-]{1,256}))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto svg = desktop_.controlImage(request.matches[1]);
        if (!svg) return refuse(response, 404, "no image for that control");
        response.set_content(*svg, "image/svg+xml");
    });

    // One count for the whole process, changed by several pool threads at once, hence atomic.
    static std::atomic<int> openStreams{0};
    server.Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
        const auto look = lookOf(request);
        if (!look) return refuse(response, 400, "scheme, mode and scale are needed");
        // fetch_add returns the count before this stream: the 16th sees 15 and is let in, the 17th
        // sees 16, takes its increment back and is refused. Adding before comparing keeps two
        // simultaneous requests from both taking the last place.
        if (openStreams.fetch_add(1) >= maxEventStreams) {
            openStreams.fetch_sub(1);
            return refuse(response, 503, "too many open pages");
        }
        // From here the stream holds a watch on its look and a place in the count; the releaser at
        // the end gives both back.
        desktop_.watch(*look);
        // The generation last sent, empty before the first event. It is shared because the
        // provider is kept as a copyable function and is called again for each event.
        auto seen = std::make_shared<std::optional<std::uint64_t>>();
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, seen, look = *look](std::size_t, httplib::DataSink& sink) {
                const bool first = !seen->has_value();
                std::optional<std::uint64_t> now;
                if (first) {
                    // The first event shows the desktop as it is, also to a page that reconnects.
                    now = desktop_.generation();
                } else {
                    now = desktop_.waitForChange(**seen, keepAliveEvery);
                    if (!now) return false;  // the host is stopping
                    // No change within the wait: a line starting with a colon is a comment that
                    // EventSource ignores, but writing its 14 bytes reveals a connection that has
                    // gone.
                    if (*now == **seen) return sink.write(": still here\n\n", 14);
                }
                // Each change is sent with the desktop in the stream's look, so the page needs no second request.
                const std::string text = std::string(first ? "retry: 1000\n" : "") + eventText(desktop_.describe(look).dump());
                *seen = *now;
                return sink.write(text.data(), text.size());
            },
            [this, look = *look](bool) {
                // Runs once the stream is over, whether it ended well or not, so the flag is
                // ignored.
                desktop_.unwatch(look);
                openStreams.fetch_sub(1);
            });
    });

    server.Post("/api/tap", [this](const httplib::Request& request, httplib::Response& response) {
        // Parsing without exceptions turns malformed JSON into a value that is no object, hence a
        // 400. The checks go in this order because a key may be read only once it is known to
        // exist.
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("widget") || !body["widget"].is_number_unsigned() || !body.contains("x") ||
            !body["x"].is_number() || !body.contains("y") || !body["y"].is_number() || !body.contains("scheme") ||
            !body["scheme"].is_string() || !body.contains("mode") || !body["mode"].is_string())
            return refuse(response, 400, "a tap needs widget, x, y, scheme and mode");
        const double x = body["x"].get<double>();
        const double y = body["y"].get<double>();
        // A tap comes in points, so it names no scale and the look is made with 1.
        const auto look = Look::parse(body["scheme"].get<std::string>(), body["mode"].get<std::string>(), "1");
        if (!look || !std::isfinite(x) || !std::isfinite(y)) return refuse(response, 400, "a tap needs widget, x, y, scheme and mode");
        const auto id = body["widget"].get<std::size_t>();
        const auto hit = desktop_.hitTest(id, *look, toolkit::Point{x, y});
        if (!hit) return refuse(response, 404, hit.reason());
        const auto& url = *hit;
        // A link is null when the tap hit none. Such a tap, and a link the opener declines, still
        // answer 200: "opened" stays false, and only the latter adds "error".
        nlohmann::json answer{{"url", url ? nlohmann::json(*url) : nlohmann::json(nullptr)}, {"opened", false}};
        if (!url) {
            logEvent("tap on widget " + std::to_string(id) + " at (" + std::to_string(x) + ", " + std::to_string(y) + "): no link");
        } else if (const auto opened = opener_.open(*url); !opened) {
            logEvent("tap on widget " + std::to_string(id) + ": not opening " + *url + ": " + opened.reason());
            answer["error"] = opened.reason();
        } else {
            logEvent("tap on widget " + std::to_string(id) + ": opened " + *url);
            answer["opened"] = true;
        }
        response.set_content(answer.dump(), "application/json");
    });

    server.Post("/api/press", [this](const httplib::Request& request, httplib::Response& response) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("control") || !body["control"].is_string())
            return refuse(response, 400, "a press needs control");
        const auto kind = body["control"].get<std::string>();
        const auto result = desktop_.press(kind);
        // An unknown control is the request's mistake, 404; a known one whose press failed is 503,
        // with the desktop's reason in both.
        if (result.outcome == LiveDesktop::PressResult::Outcome::unknownControl) return refuse(response, 404, result.reason);
        if (result.outcome == LiveDesktop::PressResult::Outcome::failed) return refuse(response, 503, result.reason);
        response.set_content(nlohmann::json{{"pressed", kind}}.dump(), "application/json");
    });
}

}  // namespace widgethost::serve
