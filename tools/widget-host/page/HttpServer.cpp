/*
 * Runs libmicrohttpd inside a GLib main loop, with no thread of its own. The library's epoll
 * descriptor and its next timeout are GLib sources that call Core::run(), which lets the library
 * call back into Core::handle() for requests and Core::completed() when they end. A handler's
 * answer is queued at once, or the connection is suspended until answerLater() or send() resumes
 * it. Other threads reach the loop through post(), which goes by the shared Gate rather than by a
 * pointer to the server. The order of calls is bind(), start(), then stop().
 */
#include "HttpServer.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>

namespace widgethost::serve {
namespace {

// The sizes are compared first because strncasecmp gets one length for both texts, and a
// string_view need not end in a null.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const std::string plainText = "text/plain; charset=utf-8";

}  // namespace

std::size_t HttpRequest::headerCount(std::string_view name) const {
    return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); }));
}

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return value;
    return std::nullopt;
}

std::string HttpRequest::queryValue(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return {};
}

// What other threads hold on to: the loop's context, and the server while it serves. The server is read
// and cleared on the loop's thread only.
struct Gate {
    // A counted reference, kept until the last holder of the gate is gone, so that a late Reply
    // still has a context to attach to.
    GMainContext* context = nullptr;
    HttpServer::Core* core = nullptr;
    ~Gate() {
        if (context) g_main_context_unref(context);
    }
};

// One connection: its socket, and the deadline for its next request to arrive whole.
struct HttpServer::Connection {
    MHD_Connection* connection;
    int socket;
    GSource* deadline = nullptr;
};

// One request, from its headers to its answer.
struct HttpServer::Exchange {
    MHD_Connection* connection;
    Connection* socket;  // nothing when the library gave no connection context
    // 0 until the handler is about to be called; real ids start at 1, so erasing 0 from waiting
    // does nothing.
    std::uint64_t id = 0;
    std::string body;
    bool tooLarge = false;
    std::optional<HttpResponse> answer;  // given later, once the connection is resumed
};

// One open event stream. Its connection is suspended while there is nothing to send.
struct HttpServer::Stream {
    Core* core;
    MHD_Connection* connection;
    std::function<std::string()> update;
    std::function<void()> closed;
    std::string unsent;
    // Set and cleared together with the library's own suspension, so that a connection is resumed
    // once for each time it was suspended.
    bool suspended = false;
    // Once set, the next read ends the stream, and what is still in unsent is not sent.
    bool ending = false;
};

struct HttpServer::Core {
    Core(Limits limits_, HttpFields headers_, Handler handler_)
        : limits(limits_), headers(std::move(headers_)), handler(std::move(handler_)) {}

    Limits limits;
    HttpFields headers;
    Handler handler;
    MHD_Daemon* daemon = nullptr;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    GSource* sockets = nullptr;    // the library's epoll descriptor
    GSource* timer = nullptr;      // its next timeout
    GSource* keepAlive = nullptr;  // while streams are open
    std::uint64_t lastExchange = 0;
    // Holds no ownership: completed() deletes the exchange and takes its entry out.
    std::map<std::uint64_t, Exchange*> waiting;  // suspended until their handler answers
    std::set<Stream*> streams;

    static void post(const std::shared_ptr<Gate>& gate, std::function<void()> work, std::chrono::milliseconds after = {});

    // The library's work, and when it is next due.
    void run() {
        // At its cap the library stops listening, and listens again only at the start of a run: a run that
        // has closed connections of a full server is followed by another, which takes what is waiting.
        const bool full = connections() >= limits.connections;
        MHD_run(daemon);
        if (full && connections() < limits.connections) MHD_run(daemon);
        schedule();
    }
    unsigned connections() const {
        const auto* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
        return info ? info->num_connections : 0;
    }
    // Replaces the one pending timer, with at in milliseconds when given, otherwise with what the
    // library asks for. When the library has no timeout, no timer is left and only the descriptor
    // wakes the loop.
    void schedule(std::optional<unsigned> at = std::nullopt) {
        if (timer) {
            g_source_destroy(timer);
            g_source_unref(timer);
            timer = nullptr;
        }
        MHD_UNSIGNED_LONG_LONG due = 0;
        if (!at && MHD_get_timeout(daemon, &due) != MHD_YES) return;
        timer = g_timeout_source_new(at ? *at : static_cast<unsigned>(std::min<MHD_UNSIGNED_LONG_LONG>(due, UINT_MAX)));
        g_source_set_callback(
            timer,
            [](gpointer self) -> gboolean {
                auto& core = *static_cast<Core*>(self);
                // Let go before run(), which ends in schedule(): that stores a new timer in the
                // same field, and clearing it afterwards would lose the new one.
                g_source_unref(core.timer);
                core.timer = nullptr;
                core.run();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(timer, gate->context);
    }

    // Starts the request deadline afresh: 10 seconds become 10,000 milliseconds. The callback
    // keeps a plain pointer to the connection, so the connection must be disarmed before it is
    // deleted.
    void arm(Connection& connection) {
        disarm(connection);
        connection.deadline = g_timeout_source_new(static_cast<unsigned>(limits.request.count() * 1000));
        g_source_set_callback(
            connection.deadline,
            [](gpointer data) -> gboolean {
                // Shut down, the socket wakes the library, which reads its end and closes the connection.
                auto& late = *static_cast<Connection*>(data);
                ::shutdown(late.socket, SHUT_RDWR);
                g_source_unref(late.deadline);
                late.deadline = nullptr;
                return G_SOURCE_REMOVE;
            },
            &connection, nullptr);
        g_source_attach(connection.deadline, gate->context);
    }
    static void disarm(Connection& connection) {
        if (!connection.deadline) return;
        g_source_destroy(connection.deadline);
        g_source_unref(connection.deadline);
        connection.deadline = nullptr;
    }

    // Copies the body into the library's response, so the answer may be a temporary. Queueing
    // takes a reference of its own, and destroying the response gives back only the one made here.
    MHD_Result queue(MHD_Connection* connection, const HttpResponse& answer) {
        MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        addHeaders(response, answer.type);
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
        MHD_destroy_response(response);
        return queued;
    }
    void addHeaders(MHD_Response* response, const std::string& type) {
        for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
        if (!type.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
    }

    // Takes over the stream's callbacks and sees to it that closed runs on each path: at once when
    // refused, through endStream() otherwise.
    MHD_Result openStream(MHD_Connection* connection, EventStream opened) {
        if (streams.size() >= limits.eventStreams) {
            if (opened.closed) opened.closed();
            return queue(connection, {503, plainText, "too many event streams are open\n"});
        }
        auto* stream = new Stream{this, connection, std::move(opened.update), std::move(opened.closed), std::move(opened.first)};
        // The size is unknown, so the library keeps asking readStream() for up to 4,096 bytes at a
        // time, and calls endStream() when the response is freed.
        MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &readStream, stream, &endStream);
        if (!response) {
            endStream(stream);
            return MHD_NO;
        }
        streams.insert(stream);
        if (!keepAlive) {
            keepAlive = g_timeout_source_new_seconds(static_cast<unsigned>(limits.keepAlive.count()));
            g_source_set_callback(
                keepAlive,
                [](gpointer self) -> gboolean {
                    auto& core = *static_cast<Core*>(self);
                    // A line that begins with a colon is a comment in Server-Sent Events, which
                    // the page's event handlers do not see.
                    for (Stream* open : core.streams) core.send(*open, ": still here\n\n");
                    return G_SOURCE_CONTINUE;
                },
                this, nullptr);
            g_source_attach(keepAlive, gate->context);
        }
        addHeaders(response, "text/event-stream");
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        // If queueing failed, this was the last reference, and the stream is ended and deleted
        // here.
        MHD_destroy_response(response);
        return queued;
    }
    // Adds text to the stream's backlog and wakes its connection. With the default limit of
    // 1,048,576 bytes, 1,000,000 unsent and 60,000 new ones make 1,060,000: the new text is
    // dropped and the stream marked as ending.
    void send(Stream& stream, const std::string& text) {
        // A page that reads nothing is not kept: its stream ends.
        if (stream.unsent.size() + text.size() > limits.streamBacklog)
            stream.ending = true;
        else
            stream.unsent += text;
        if (stream.suspended) {
            stream.suspended = false;
            MHD_resume_connection(stream.connection);
            // Resuming only marks the connection; the library takes it up in its next run, which
            // this asks for without waiting.
            schedule(0);
        }
    }
    // Called by the library when it can take more. With nothing to send it suspends the connection
    // and returns 0, which means no data yet, not the end; send() wakes it again.
    static ssize_t readStream(void* data, std::uint64_t, char* buffer, std::size_t max) {
        auto& stream = *static_cast<Stream*>(data);
        if (stream.ending) return MHD_CONTENT_READER_END_OF_STREAM;
        if (stream.unsent.empty()) {
            stream.suspended = true;
            MHD_suspend_connection(stream.connection);
            return 0;
        }
        const std::size_t count = std::min(max, stream.unsent.size());
        std::memcpy(buffer, stream.unsent.data(), count);
        stream.unsent.erase(0, count);
        return static_cast<ssize_t>(count);
    }
    // The only place a stream is deleted. It is taken out of the set before closed runs, so that
    // nothing the callback sets off can reach it there.
    static void endStream(void* data) {
        auto* stream = static_cast<Stream*>(data);
        Core& core = *stream->core;
        core.streams.erase(stream);
        if (core.streams.empty() && core.keepAlive) {
            g_source_destroy(core.keepAlive);
            g_source_unref(core.keepAlive);
            core.keepAlive = nullptr;
        }
        if (stream->closed) stream->closed();
        delete stream;
    }

    // Keeps the answer in the exchange and resumes the connection; the library then calls handle()
    // again, which queues it. An unknown id means that the request has ended or was already
    // answered, and the answer is dropped.
    void answerLater(std::uint64_t id, HttpResponse response) {
        const auto found = waiting.find(id);
        if (found == waiting.end()) return;
        found->second->answer = std::move(response);
        MHD_resume_connection(found->second->connection);
        waiting.erase(found);
        schedule(0);
    }

    // The library calls this several times for one request: first with the headers only, then for
    // each piece of the body, then with no data once all is in, and again after a resume. The
    // exchange in context tells the calls apart.
    MHD_Result handle(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                      std::size_t* uploadSize, void** context) {
        auto* exchange = static_cast<Exchange*>(*context);
        if (!exchange) {
            const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
            exchange = new Exchange{connection, info ? static_cast<Connection*>(info->socket_context) : nullptr, 0, {}, false, {}};
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            // Known from the header, an oversized body is never stored; a chunked one has no
            // length and is caught by the count below.
            exchange->tooLarge = length && std::strtoull(length, nullptr, 10) > limits.body;
            *context = exchange;
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            // The body is read to its end either way, so that the answer is not lost to a reset connection;
            // beyond its limit it is not kept.
            if (!exchange->tooLarge && exchange->body.size() + *uploadSize <= limits.body) {
                exchange->body.append(upload, *uploadSize);
            } else {
                // With the default limit of 16,384 bytes, 16,000 kept and 500 more make 16,500:
                // what was kept is let go and the flag stops further appends.
                exchange->tooLarge = true;
                exchange->body.clear();
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        // Reached after a resume: the handler has run already and must not run twice for one
        // request.
        if (exchange->answer) return queue(connection, *exchange->answer);
        // The whole request is in: the connection's deadline waits until it has been answered.
        if (exchange->socket) disarm(*exchange->socket);
        if (exchange->tooLarge) return queue(connection, {413, plainText, "the body is too large\n"});

        HttpRequest request{method, url, {}, {}, std::move(exchange->body)};
        const auto collect = [](void* fields, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            static_cast<HttpFields*>(fields)->emplace_back(key, value ? value : "");
            return MHD_YES;
        };
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collect, &request.headers);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect, &request.query);

        exchange->id = ++lastExchange;
        // The reply holds an id, not the exchange, which may have been deleted by the time another
        // thread answers. It goes through the loop, and a second call finds no entry in waiting.
        const Reply reply = [gate = gate, id = exchange->id](HttpResponse response) {
            post(gate, [gate, id, response = std::move(response)]() mutable { gate->core->answerLater(id, std::move(response)); });
        };
        Answer answer = handler(request, reply);
        if (auto* now = std::get_if<HttpResponse>(&answer)) return queue(connection, *now);
        if (auto* stream = std::get_if<EventStream>(&answer)) return openStream(connection, std::move(*stream));
        waiting.emplace(exchange->id, exchange);
        MHD_suspend_connection(connection);
        return MHD_YES;
    }

    // Ends the exchange, however the request went. Without one, the request never reached handle()
    // and there is nothing to undo.
    void completed(void** context) {
        auto* exchange = static_cast<Exchange*>(*context);
        if (!exchange) return;
        waiting.erase(exchange->id);
        // The connection stays open for the next request, which has the same time to arrive.
        if (exchange->socket) arm(*exchange->socket);
        delete exchange;
        *context = nullptr;
    }

    void connectionEvent(MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto* socket = new Connection{connection, info ? info->connect_fd : -1};
            *context = socket;
            if (socket->socket >= 0) arm(*socket);
        } else if (auto* socket = static_cast<Connection*>(*context)) {
            // First, since the deadline's callback points at this object.
            disarm(*socket);
            delete socket;
            *context = nullptr;
        }
    }
};

void HttpServer::Core::post(const std::shared_ptr<Gate>& gate, std::function<void()> work, std::chrono::milliseconds after) {
    // Before start() there is no context, and the work is dropped.
    if (!gate->context) return;
    struct Work {
        std::shared_ptr<Gate> gate;
        std::function<void()> work;
    };
    // Always from a source of its own, never at once, even on the loop's thread: a handler may answer
    // before it has returned.
    GSource* source = after.count() > 0 ? g_timeout_source_new(static_cast<unsigned>(after.count())) : g_idle_source_new();
    // Idle sources default to a lower priority and would wait behind the sockets and timers of a
    // busy loop.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            auto& posted = *static_cast<Work*>(data);
            // Checked as the work is due, not as it is posted: stop() may have come in between.
            if (posted.gate->core) posted.work();
            return G_SOURCE_REMOVE;
        },
        new Work{gate, std::move(work)}, [](gpointer data) { delete static_cast<Work*>(data); });
    g_source_attach(source, gate->context);
    g_source_unref(source);
}

HttpServer::HttpServer(Limits limits, HttpFields headers, Handler handler)
    : core_(std::make_unique<Core>(limits, std::move(headers), std::move(handler))) {}

HttpServer::~HttpServer() { stop(); }

foundation::Result<void> HttpServer::bind(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Core& core = *core_;
    const auto access = [](void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                           const char* upload, std::size_t* uploadSize, void** context) {
        return static_cast<Core*>(self)->handle(connection, url, method, upload, uploadSize, context);
    };
    const auto completed = [](void* self, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
        static_cast<Core*>(self)->completed(context);
    };
    const auto connectionEvent = [](void* self, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
        static_cast<Core*>(self)->connectionEvent(connection, context, code);
    };
    // No polling thread is asked for, so nothing is served until start() drives the daemon. The
    // options are variadic, which is why the numbers and callbacks are cast to the exact types the
    // library reads.
    core.daemon = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, static_cast<std::uint16_t>(port), nullptr, nullptr,
        static_cast<MHD_AccessHandlerCallback>(access), &core,
        MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(core.limits.connections),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(core.limits.connectionMemory),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(core.limits.idle.count()),
        MHD_OPTION_NOTIFY_COMPLETED, static_cast<MHD_RequestCompletedCallback>(completed), &core,
        MHD_OPTION_NOTIFY_CONNECTION, static_cast<MHD_NotifyConnectionCallback>(connectionEvent), &core,
        MHD_OPTION_END);
    if (!core.daemon)
        return foundation::Failure{port == 0 ? std::string("cannot listen on 127.0.0.1")
                                             : "cannot listen on 127.0.0.1:" + std::to_string(port) + " (in use?)"};
    const auto* bound = MHD_get_daemon_info(core.daemon, MHD_DAEMON_INFO_BIND_PORT);
    port_ = bound ? bound->port : port;
    return {};
}

// Does nothing before a successful bind() or when already started. A null context means GLib's
// default one.
void HttpServer::start(GMainContext* context) {
    Core& core = *core_;
    if (!core.daemon || core.sockets) return;
    core.gate->context = g_main_context_ref(context ? context : g_main_context_default());
    core.gate->core = &core;
    const auto* epoll = MHD_get_daemon_info(core.daemon, MHD_DAEMON_INFO_EPOLL_FD);
    core.sockets = g_unix_fd_source_new(epoll->epoll_fd, G_IO_IN);
    g_source_set_callback(
        core.sockets,
        G_SOURCE_FUNC(+[](int, GIOCondition, gpointer self) -> gboolean {
            static_cast<Core*>(self)->run();
            return G_SOURCE_CONTINUE;
        }),
        &core, nullptr);
    g_source_attach(core.sockets, core.gate->context);
    core.schedule();
}

void HttpServer::stop() {
    Core& core = *core_;
    if (!core.daemon) return;
    // First, so that posted work that is still queued in the loop is dropped from now on.
    core.gate->core = nullptr;
    // Every suspended connection is resumed before the library stops: owed answers go out as refusals and
    // streams end.
    for (auto& [id, exchange] : core.waiting) {
        exchange->answer = HttpResponse{503, plainText, "the host is stopping\n"};
        MHD_resume_connection(exchange->connection);
    }
    core.waiting.clear();
    for (Stream* stream : core.streams) {
        stream->ending = true;
        if (stream->suspended) {
            stream->suspended = false;
            MHD_resume_connection(stream->connection);
        }
    }
    // One direct run hands out what was just resumed; Core::run() is not used, as it would set a
    // new timer.
    MHD_run(core.daemon);
    // These go before the daemon does, which closes the epoll descriptor that sockets watches. A
    // field is null when the server never started or no stream was open.
    for (GSource** source : {&core.sockets, &core.timer, &core.keepAlive}) {
        if (!*source) continue;
        g_source_destroy(*source);
        g_source_unref(*source);
        *source = nullptr;
    }
    // Closes the connections that are left and calls back into the core for them, so the core must
    // still be whole.
    MHD_stop_daemon(core.daemon);
    core.daemon = nullptr;
}

void HttpServer::updateStreams() {
    // A copy: sending may end a stream.
    const std::vector<Stream*> streams(core_->streams.begin(), core_->streams.end());
    for (Stream* stream : streams) {
        if (!core_->streams.contains(stream)) continue;
        if (const std::string text = stream->update(); !text.empty()) core_->send(*stream, text);
    }
}

void HttpServer::post(std::function<void()> work, std::chrono::milliseconds after) {
    Core::post(core_->gate, std::move(work), after);
}

}  // namespace widgethost::serve
