/*
 * Serves the live desktop page and carries out what it asks for. answer() puts each request
 * through refusal(), then routes it by method and path: reads come from the LiveDesktop and the
 * keeper's model, and actions go to tap(), press() or edit(). Answers that depend on other work
 * return Later and arrive through the reply. Changes in the desktop or the keeper set off news_,
 * which has server_ send each open event stream the desktop in its own style. bind() comes before
 * start(), and stop() takes the listeners down before the server.
 */
#include "PageServer.hpp"

#include "EventLog.hpp"
#include "PageFiles.hpp"

#include "toolkit/view/EnvironmentNames.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace widgethost::serve {
namespace {

HttpResponse refused(int status, const std::string& reason) { return {status, "text/plain; charset=utf-8", reason + "\n"}; }

// A missing parameter reaches parse as an empty text; nothing comes back when the three make no
// style, and callers answer 400.
std::optional<PictureStyle> styleOf(const HttpRequest& request) {
    return PictureStyle::parse(request.queryValue("scheme"), request.queryValue("mode"), request.queryValue("scale"));
}

HttpResponse json(const nlohmann::json& value) { return {200, "application/json", value.dump()}; }

// The policy lets the page load only from its own address, with no inline script or style.
// no-referrer matters because the page's address carries the token, and no-store keeps answers,
// the desktop's pictures among them, out of caches.
const HttpFields everyAnswer = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy", "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
};

// A control's or a widget's kind as the extension names them: letters, digits, dots, dashes and underscores.
bool kindName(const std::string& text) {
    // No slash can pass, which matters as the kind is a part of paths such as /preview/ and
    // /control-image/. The empty text is refused.
    return !text.empty() && text.size() <= 256 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

// A widget's id as the host gives them (a UUID), or as a hand-written desktop.json may: letters, digits
// and dashes.
bool widgetID(const std::string& text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Text the page names an output with: a connector's name as the compositor gives it, no control characters.
bool outputName(const std::string& text) {
    // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be negative
    // and count as control characters. The empty text passes.
    return text.size() <= 256 && std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// How an edit the desktop model refused is answered.
int refusalStatus(desktop::Refusal::Kind kind) {
    using Kind = desktop::Refusal::Kind;
    // 404 is for a widget that is not there, 409 for an edit the desktop's present state rules
    // out, 422 for a value it cannot take, 503 for a host that cannot do it now. There is no
    // default label, so a kind added later falls to the 422 below unless it gets a case.
    switch (kind) {
        case Kind::unknownWidget: return 404;
        case Kind::full:
        case Kind::noFreeSpot:
        case Kind::nothingToUndo: return 409;
        case Kind::unknownKind:
        case Kind::unknownFamily:
        case Kind::unknownOutput:
        case Kind::badPlace: return 422;
        case Kind::notReady:
        case Kind::notSaved: return 503;
    }
    return 422;
}

// The fields of an action's body, read strictly: each is there with its type, or the action is refused.
class ActionBody {
public:
    // Parsing does not throw: a malformed body gives a discarded value, which is no object and so
    // becomes the first problem. That one stays, and later reads return empty values, so callers
    // must check problem() before they use what they read.
    explicit ActionBody(const std::string& text) : body_(nlohmann::json::parse(text, nullptr, false)) {
        if (!body_.is_object()) problem_ = "the body is not a JSON object";
    }
    const std::string& problem() const { return problem_; }

    // A text of the field, checked by valid (or, when optional and absent, empty).
    std::string text(const char* name, bool (*valid)(const std::string&), bool optional = false) {
        if (!problem_.empty()) return {};
        const auto found = body_.find(name);
        if (found == body_.end() && optional) return {};
        // The order of the tests matters: the type is known to be a string before its text is
        // taken by reference. An optional field may be absent, but one given as null or a number
        // is refused like the others.
        if (found == body_.end() || !found->is_string() || !valid(found->get_ref<const std::string&>())) {
            problem_ = std::string(name) + " must be " + (found == body_.end() ? "given" : "a text of the right form");
            return {};
        }
        return found->get<std::string>();
    }
    std::optional<toolkit::WidgetFamily> family(const char* name) {
        // text() leaves its own problem when the field is missing, and that message is kept. With
        // no problem left afterwards, the family is there, which edit() relies on when it
        // dereferences it.
        const auto named = toolkit::familyNamed(text(name, [](const std::string& t) { return !t.empty() && t.size() <= 32; }));
        if (!named && problem_.empty()) problem_ = std::string(name) + " must be one of " + toolkit::familyChoices();
        return named;
    }
    double number(const char* name) {
        if (!problem_.empty()) return 0;
        const auto found = body_.find(name);
        if (found == body_.end() || !found->is_number() || !std::isfinite(found->get<double>())) {
            problem_ = std::string(name) + " must be a finite number";
            return 0;
        }
        return found->get<double>();
    }

private:
    nlohmann::json body_;
    std::string problem_;
};

const char* roleName(ShownElement::Role role) {
    using Role = ShownElement::Role;
    return role == Role::link ? "link" : role == Role::button ? "button" : role == Role::header ? "header" : role == Role::image ? "image" : "text";
}

// The desktop as the page reads it, with each widget's picture address.
nlohmann::json desktopJson(const ShownDesktop& desktop, const PictureStyle& style) {
    nlohmann::json widgets = nlohmann::json::array();
    for (const auto& widget : desktop.widgets) {
        nlohmann::json elements = nlohmann::json::array();
        for (const auto& element : widget.elements)
            elements.push_back({{"label", element.label},
                                {"role", roleName(element.role)},
                                {"frame", {element.frame.x, element.frame.y, element.frame.width, element.frame.height}}});
        // A new generation gives a new address, so the browser asks again; the picture route
        // itself does not read v. The style is repeated so that the picture matches the list. The
        // token is left out, and the page has to send it along.
        std::ostringstream picture;
        picture << "/picture/" << widget.id << "?scheme=" << toolkit::shortName(style.scheme) << "&mode=" << toolkit::shortName(style.mode)
                << "&scale=" << style.scale << "&v=" << widget.generation;
        widgets.push_back({{"id", widget.id},
                           {"kind", widget.placement.kind},
                           {"family", toolkit::shortName(widget.placement.family)},
                           {"name", widget.name},
                           {"width", widget.size.width},
                           {"height", widget.size.height},
                           {"cornerRadius", widget.cornerRadius},
                           {"generation", widget.generation},
                           {"output", widget.placement.place.output},
                           {"anchor", desktop::name(widget.placement.place.anchor)},
                           {"x", widget.placement.place.x},
                           {"y", widget.placement.place.y},
                           {"problem", widget.problem},
                           {"picture", picture.str()},
                           {"elements", std::move(elements)}});
    }
    nlohmann::json controls = nlohmann::json::array();
    for (const auto& control : desktop.controls)
        controls.push_back({{"kind", control.kind}, {"title", control.title}, {"name", control.name},
                            {"image", "/control-image/" + control.kind}});
    return {{"generation", desktop.generation}, {"problem", desktop.problem}, {"widgets", std::move(widgets)}, {"controls", std::move(controls)}};
}

// The widgets that can be added, as the gallery reads them.
nlohmann::json catalogJson(const desktop::DesktopModel& model) {
    nlohmann::json widgets = nlohmann::json::array();
    for (const auto& member : model.catalog()) {
        nlohmann::json families = nlohmann::json::array();
        for (const auto family : member.families) families.push_back(toolkit::shortName(family));
        widgets.push_back({{"kind", member.kind}, {"name", member.displayName}, {"description", member.description}, {"families", std::move(families)}});
    }
    // Tells a catalog that is not known yet from one that is known and empty.
    return {{"ready", model.catalogKnown()}, {"widgets", std::move(widgets)}};
}

// An event's data holds no line break: JSON as dumped has none.
std::string eventText(const std::string& json) { return "event: update\ndata: " + json + "\n\n"; }

}  // namespace

PageServer::PageServer(LiveDesktop& desktop, DesktopKeeper& keeper, AccessToken token)
    : desktop_(desktop),
      keeper_(keeper),
      token_(std::move(token)),
      server_({}, everyAnswer, [this](const HttpRequest& request, const HttpServer::Reply& reply) { return answer(request, reply); }) {}

PageServer::~PageServer() { stop(); }

// Loopback only: the page is never reachable from another machine.
foundation::Result<void> PageServer::bind(int port) { return server_.bind(port); }

// Needs bind() first, since the port may be one the kernel chose. The result holds the token and
// is to be handled like the token itself.
std::string PageServer::address() const { return "http://127.0.0.1:" + std::to_string(port()) + "/?token=" + token_.text(); }

void PageServer::start(GMainContext* context) {
    // Changes come from the desktop's worker; the streams hear of them on the loop, once however many came
    // meanwhile.
    news_ = std::make_unique<LoopNews>(context, [this] { server_.updateStreams(); });
    // Comes after news_ is made, since the listener uses it from the worker's thread; server_
    // starts last, when all that feeds its streams is in place.
    listener_ = desktop_.listen([this] { news_->give(); });
    // The keeper tells on the loop's thread, of changes the desktop may not show (a widget the extension
    // stopped offering, a catalog of other names).
    keeperListener_ = keeper_.listen([this] { news_->give(); });
    server_.start(context);
}

// The listeners use news_, so they are removed before it goes. An id of 0 means not listening,
// which lets the destructor call this again. The server's stop ends the streams, whose closed
// callbacks still reach desktop_.
void PageServer::stop() {
    if (listener_ != 0) desktop_.stopListening(listener_);
    listener_ = 0;
    if (keeperListener_ != 0) keeper_.stopListening(keeperListener_);
    keeperListener_ = 0;
    news_.reset();
    server_.stop();
}

// Gives the refusal a request meets with, or nothing when it may go on. The tests run from Host
// over method and token to the extra ones for actions, and the first that fails decides.
std::optional<HttpResponse> PageServer::refusal(const HttpRequest& request) {
    const std::string expectedHost = "127.0.0.1:" + std::to_string(port());
    const auto deny = [&](int status, const std::string& reason) {
        // The path comes without its query, so a token given there does not reach the log.
        logEvent("refused " + request.method + " " + request.path + ": " + reason);
        return refused(status, reason);
    };
    // A name that resolves to this address is not this page: only the address itself is.
    if (request.headerCount("Host") != 1 || request.header("Host") != expectedHost)
        return deny(403, "this page answers only to Host " + expectedHost);
    if (request.method != "GET" && request.method != "POST") return deny(405, "only GET and POST are served");
    // The page's own files hold nothing of the desktop and do nothing by themselves: they are what reads
    // the token from the address and sends it along.
    const bool pageFile = request.method == "GET" && (request.path == "/" || request.path == "/page.js" || request.path == "/page.css");
    // Either place will do: script can set a header, while an image or an event stream is asked
    // for by address alone. A missing token counts as empty, and its length never matches.
    if (!pageFile && !token_.matches(request.header("X-Access-Token").value_or("")) && !token_.matches(request.queryValue("token")))
        return deny(403, "the access token is missing or wrong");
    if (request.method == "POST") {
        // Only the start is compared, so "application/json; charset=utf-8" passes. A plain HTML
        // form cannot send this type.
        if (request.header("Content-Type").value_or("").rfind("application/json", 0) != 0) return deny(415, "actions take a JSON body");
        // A missing Origin or Sec-Fetch-Site header is no ground for refusal, as clients other
        // than browsers need not send them; one that is there must fit.
        if (const auto origin = request.header("Origin"); origin && *origin != "http://" + expectedHost)
            return deny(403, "actions are taken only from this page");
        if (const auto site = request.header("Sec-Fetch-Site"); site && *site != "same-origin")
            return deny(403, "actions are taken only from this page");
    }
    return std::nullopt;
}

HttpServer::Answer PageServer::answer(const HttpRequest& request, const HttpServer::Reply& reply) {
    if (auto refusal = this->refusal(request)) return std::move(*refusal);
    const std::string& path = request.path;
    if (request.method == "POST") {
        if (path == "/api/tap") return tap(request);
        if (path == "/api/press") return press(request, reply);
        // tap and press are matched above, so what follows the five characters of "/api/" is an
        // edit's name: "/api/move" gives "move".
        if (path.rfind("/api/", 0) == 0) return edit(path.substr(5), request, reply);
        return refused(404, "no such action");
    }

    if (path == "/") return HttpResponse{200, "text/html; charset=utf-8", std::string(pageFile("index.html"))};
    if (path == "/page.js") return HttpResponse{200, "text/javascript; charset=utf-8", std::string(pageFile("page.js"))};
    if (path == "/page.css") return HttpResponse{200, "text/css; charset=utf-8", std::string(pageFile("page.css"))};

    if (path == "/api/desktop") {
        const auto style = styleOf(request);
        if (!style) return refused(400, "scheme, mode and scale are needed");
        return json(desktopJson(desktop_.shown(*style), *style));
    }

    if (path == "/api/catalog") return json(catalogJson(keeper_.model()));
    if (path.rfind("/preview/", 0) == 0) return preview(path.substr(9), request, reply);

    if (path.rfind("/picture/", 0) == 0) {
        const std::string id = path.substr(9);
        if (!widgetID(id)) return refused(404, "no such page");
        const auto style = styleOf(request);
        if (!style) return refused(400, "scheme, mode and scale are needed");
        auto png = desktop_.picture(id, *style);
        if (!png) return refused(404, "no such widget");
        return HttpResponse{200, "image/png", std::move(*png)};
    }

    if (path.rfind("/control-image/", 0) == 0) {
        const std::string kind = path.substr(15);
        if (!kindName(kind)) return refused(404, "no such page");
        auto svg = desktop_.controlImage(kind);
        if (!svg) return refused(404, "no image for that control");
        return HttpResponse{200, "image/svg+xml", std::move(*svg)};
    }

    if (path == "/events") {
        const auto style = styleOf(request);
        if (!style) return refused(400, "scheme, mode and scale are needed");
        // Each watch is paired with the unwatch in closed, which the server runs also when it
        // refuses the stream. The lambdas copy the style, as the request is gone by the time they
        // run. The retry field has the browser wait 1,000 milliseconds before it reconnects.
        desktop_.watch(*style);
        // The first event shows the desktop as it is, also to a page that reconnects; each change after it
        // is sent with the desktop in the stream's style, so the page needs no second request.
        return HttpServer::EventStream{
            "retry: 1000\n" + eventText(desktopJson(desktop_.shown(*style), *style).dump()),
            [this, style = *style] { return eventText(desktopJson(desktop_.shown(style), style).dump()); },
            [this, style = *style] { desktop_.unwatch(style); },
        };
    }
    return refused(404, "no such page");
}

// Looks up what lies under the tap and opens its link from here, on the host. A link the opener
// refuses still gives a 200, with opened false and an error; a spot without a link gives a null
// url.
HttpResponse PageServer::tap(const HttpRequest& request) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("widget") || !body["widget"].is_string() || !body.contains("x") ||
        !body["x"].is_number() || !body.contains("y") || !body["y"].is_number() || !body.contains("scheme") ||
        !body["scheme"].is_string() || !body.contains("mode") || !body["mode"].is_string())
        return refused(400, "a tap needs widget, x, y, scheme and mode");
    const double x = body["x"].get<double>();
    const double y = body["y"].get<double>();
    // A tap sends no scale, so the style is parsed with 1.
    const auto style = PictureStyle::parse(body["scheme"].get<std::string>(), body["mode"].get<std::string>(), "1");
    if (!style || !std::isfinite(x) || !std::isfinite(y)) return refused(400, "a tap needs widget, x, y, scheme and mode");
    const auto id = body["widget"].get<std::string>();
    const auto hit = desktop_.hitTest(id, *style, toolkit::Point{x, y});
    if (!hit) return refused(404, hit.reason());
    const auto& url = *hit;
    nlohmann::json answer{{"url", url ? nlohmann::json(*url) : nlohmann::json(nullptr)}, {"opened", false}};
    if (!url) {
        logEvent("tap on widget " + id + " at (" + std::to_string(x) + ", " + std::to_string(y) + "): no link");
    } else if (const auto opened = opener_.open(*url); !opened) {
        logEvent("tap on widget " + id + ": not opening " + *url + ": " + opened.reason());
        answer["error"] = opened.reason();
    } else {
        logEvent("tap on widget " + id + ": opened " + *url);
        answer["opened"] = true;
    }
    return json(answer);
}

HttpServer::Answer PageServer::press(const HttpRequest& request, const HttpServer::Reply& reply) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("control") || !body["control"].is_string()) return refused(400, "a press needs control");
    const auto kind = body["control"].get<std::string>();
    // Answered once the extension has run the intent, or at once when the press cannot be taken; the
    // connection waits meanwhile without holding up the others.
    const auto ticket = desktop_.press(kind, [reply, kind](const LiveDesktop::PressResult& result) {
        using Outcome = LiveDesktop::PressResult::Outcome;
        if (result.outcome == Outcome::unknownControl) return reply(refused(404, result.reason));
        if (result.outcome == Outcome::failed) return reply(refused(503, result.reason));
        reply(json({{"pressed", kind}}));
    });
    // A ticket of 0 leaves nothing to take back. Otherwise a timer on the loop hands the ticket
    // back once pressWait() is over; it is dropped if the server stops first.
    if (ticket != 0) server_.post([this, ticket] { desktop_.takeBack(ticket); }, desktop_.pressWait());
    return HttpServer::Later{};
}

HttpServer::Answer PageServer::preview(const std::string& path, const HttpRequest& request, const HttpServer::Reply& reply) {
    // The first slash splits the path: "clock/small" gives the kind "clock" and the family text
    // "small". Both are tested before the desktop sees them.
    const auto slash = path.find('/');
    if (slash == std::string::npos) return refused(404, "no such page");
    const std::string kind = path.substr(0, slash);
    const auto family = toolkit::familyNamed(path.substr(slash + 1));
    if (!kindName(kind) || !family) return refused(404, "no such page");
    const auto style = styleOf(request);
    if (!style) return refused(400, "scheme, mode and scale are needed");
    // Answered once the worker has drawn it (or at once, kept from before); the connection waits meanwhile
    // without holding up the others.
    desktop_.preview(kind, *family, *style, [reply](const LiveDesktop::Preview& preview) {
        using Outcome = LiveDesktop::Preview::Outcome;
        if (preview.outcome == Outcome::notOffered) return reply(refused(404, preview.reason));
        // An empty picture is the sign of failure here, whatever the outcome says, and a general
        // reason stands in when none came.
        if (preview.png.empty()) return reply(refused(503, preview.reason.empty() ? "the preview cannot be drawn" : preview.reason));
        reply(HttpResponse{200, "image/png", preview.png});
    });
    return HttpServer::Later{};
}

// Reads the fields an action needs, then hands the edit to the keeper with a callback that answers
// later. Nothing reaches the keeper while the body has a problem.
HttpServer::Answer PageServer::edit(const std::string& action, const HttpRequest& request, const HttpServer::Reply& reply) {
    ActionBody body(request.body);
    // Answered once the edit is saved, or at once when it is refused.
    const auto answer = [reply](const desktop::Edit<std::string>& edit) {
        if (!edit) return reply(refused(refusalStatus(edit.failure().kind), edit.reason()));
        // An edit that gives no id answers an empty object; one that does answers with the id in
        // it.
        reply(json(edit->empty() ? nlohmann::json::object() : nlohmann::json{{"id", *edit}}));
    };
    if (action == "add") {
        const auto kind = body.text("kind", kindName);
        const auto family = body.family("family");
        const auto output = body.text("output", outputName, true);
        if (!body.problem().empty()) return refused(400, body.problem());
        keeper_.add(kind, *family, output, std::nullopt, answer);
    } else if (action == "remove") {
        const auto id = body.text("widget", widgetID);
        if (!body.problem().empty()) return refused(400, body.problem());
        keeper_.remove(id, answer);
    } else if (action == "move") {
        const auto id = body.text("widget", widgetID);
        const auto output = body.text("output", outputName);
        // Looked up now but judged after problem(), so that a missing anchor is told as missing
        // and not as a wrong name.
        const auto anchor = desktop::anchorNamed(body.text("anchor", [](const std::string& t) { return t.size() <= 32; }));
        const double x = body.number("x");
        const double y = body.number("y");
        if (!body.problem().empty()) return refused(400, body.problem());
        if (!anchor) return refused(400, "anchor must be one of " + desktop::anchorChoices());
        keeper_.move(id, desktop::Place{output, *anchor, x, y}, answer);
    } else if (action == "resize") {
        const auto id = body.text("widget", widgetID);
        const auto family = body.family("family");
        if (!body.problem().empty()) return refused(400, body.problem());
        keeper_.resize(id, *family, answer);
    } else if (action == "undo") {
        // undo reads no field, yet its body must still be an object: {} will do.
        if (!body.problem().empty()) return refused(400, body.problem());
        keeper_.undo(answer);
    } else {
        return refused(404, "no such action");
    }
    return HttpServer::Later{};
}

}  // namespace widgethost::serve
