#pragma once

#include "foundation/Result.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

typedef struct _GMainContext GMainContext;

namespace widgethost::serve {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string path;  // without the query
    HttpFields headers;  // as sent
    HttpFields query;    // decoded
    std::string body;

    // Header names are compared without regard to case, query names exactly.
    std::size_t headerCount(std::string_view name) const;
    std::optional<std::string> header(std::string_view name) const;  // the first of that name
    std::string queryValue(std::string_view name) const;              // the first; empty when there is none
};

struct HttpResponse {
    int status = 200;
    std::string type;
    std::string body;
};

// An HTTP/1.1 server on 127.0.0.1 that waits in a GLib main loop and bounds what any peer can cost before
// a handler sees its request:
//
//   - a connection's request line, headers and buffers live in memory of a fixed size (a request that does
//     not fit is answered 431 and its connection closed), and a body beyond its limit is refused with 413
//     without being kept;
//   - connections are capped in all; a request must have arrived whole within a deadline of the connection
//     being ready for it (so a peer that sends a byte a second is cut off), and a connection where nothing
//     moves is closed;
//   - a handler that answers later, and an event stream, hold no thread: their connection is suspended
//     until there is something to send. Event streams are capped too.
//
// Everything runs on the thread of the loop the server is attached to; post() and the Reply a handler
// gets are the two ways in from other threads. libmicrohttpd parses the requests.
class HttpServer {
public:
    struct Limits {
        unsigned connections = 256;
        std::size_t connectionMemory = 32 * 1024;
        std::size_t body = 16 * 1024;
        std::chrono::seconds request{10};
        std::chrono::seconds idle{10};
        std::size_t eventStreams = 64;
        std::size_t streamBacklog = 1024 * 1024;  // unsent bytes on a stream before it is closed
        std::chrono::seconds keepAlive{15};       // a comment on every open stream, so a closed page is noticed
    };

    // How a handler answers: now; later, through the Reply it was given (once, from any thread); or by
    // opening a stream of Server-Sent Events.
    using Reply = std::function<void(HttpResponse)>;
    struct Later {};
    struct EventStream {
        std::string first;                    // sent as the stream opens
        std::function<std::string()> update;  // what to send on updateStreams(); empty: nothing
        std::function<void()> closed;         // once the stream has ended, whatever ended it (also a refusal)
    };
    using Answer = std::variant<HttpResponse, Later, EventStream>;
    using Handler = std::function<Answer(const HttpRequest&, const Reply&)>;

    // headers go with every answer.
    HttpServer(Limits limits, HttpFields headers, Handler handler);
    ~HttpServer();

    // Listens on 127.0.0.1:port (0: a free port); a failure, with its reason, when it cannot.
    foundation::Result<void> bind(int port);
    int port() const { return port_; }

    // Serves from context's loop, which its owner runs, until stop(); stop() is called on the loop's
    // thread, or once the loop no longer runs. Answers still owed are given as 503 and streams end.
    void start(GMainContext* context);
    void stop();

    // On the loop's thread: sends each open stream what its update gives.
    void updateStreams();
    // From any thread: runs work on the loop's thread, after a while or as soon as it can, unless the
    // server has stopped by then.
    void post(std::function<void()> work, std::chrono::milliseconds after = {});

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    struct Connection;
    struct Exchange;
    struct Stream;
    struct Core;

private:
    std::unique_ptr<Core> core_;
    int port_ = 0;
};

}  // namespace widgethost::serve
