#pragma once

#include "AccessToken.hpp"
#include "LiveDesktop.hpp"
#include "UrlOpener.hpp"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace widgethost::serve {

// The live desktop's page, served on 127.0.0.1 only.
//
//   GET  /                      the page (opened as /?token=…, the address the host prints)
//   GET  /page.js, /page.css    its script and style
//   GET  /api/desktop?scheme=&mode=&scale=   the widgets, their elements and the controls, as JSON
//   GET  /picture/ID?scheme=&mode=&scale=    a widget's PNG
//   GET  /control-image/KIND    a control's image (SVG)
//   GET  /events                Server-Sent Events: "update" whenever a picture or the extension's state changes
//   POST /api/tap               {"widget": ID, "x", "y" (points), "scheme", "mode"}: hit-tested by the host; a
//                               link is opened through the desktop's URL opener
//   POST /api/press             {"control": KIND}: the extension runs the control's intent
//
// Every request must name 127.0.0.1:PORT as its Host (a page of another site that rebinds its name to this
// address is refused), and every request but those of the page's own files must carry the access token,
// in the X-Access-Token header or the token query parameter. A cookie never carries it: browsers send a
// cookie of 127.0.0.1 to every port of that address, so another local server would receive it. Only GET
// and POST are served; a POST must be JSON from this origin. No cross-origin reads are allowed (no CORS
// headers, a same-origin resource policy, a strict content policy).
// A refused request gets a 4xx answer and changes nothing.
class PageServer {
public:
    PageServer(LiveDesktop& desktop, AccessToken token);
    ~PageServer();

    // Binds 127.0.0.1:port (0: a free port); a failure, with its reason, when it cannot.
    foundation::Result<void> bind(int port);
    int port() const { return port_; }
    std::string address() const;

    // Serves on its own thread until stop().
    void start();
    void stop();

private:
    void routes();

    LiveDesktop& desktop_;
    AccessToken token_;
    UrlOpener opener_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace widgethost::serve
