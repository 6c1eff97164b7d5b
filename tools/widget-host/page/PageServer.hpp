#pragma once

#include "AccessToken.hpp"
#include "DesktopKeeper.hpp"
#include "HttpServer.hpp"
#include "LiveDesktop.hpp"
#include "LoopNews.hpp"
#include "UrlOpener.hpp"

#include <memory>
#include <string>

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
// and the edits of the desktop, each made through the desktop model (DesktopKeeper) as every other face
// makes them, answered once the edit is saved:
//   GET  /api/catalog           the widgets that can be added: kind, name, description, families, in the
//                               extension's bundle order
//   GET  /preview/KIND/FAMILY?scheme=&mode=&scale=   the gallery's PNG of a kind in a family (the
//                               placeholder look when the extension cannot give it)
//   POST /api/add               {"kind", "family", "output" (optional)}: {"id"} of the widget placed
//   POST /api/remove            {"widget": ID}
//   POST /api/move              {"widget": ID, "output", "anchor", "x", "y" (points from the anchor)}
//   POST /api/resize            {"widget": ID, "family"}
//   POST /api/undo              {}
// An edit the model refuses is answered 404 (no such widget), 409 (nothing to undo, a full desktop, no free
// spot), 422 (a kind, family, output or place it cannot take) or 503 (not ready, not saved), with the
// reason as text; a body that is not what the action takes, 400.
//
// Every request must name 127.0.0.1:PORT as its Host (a page of another site that rebinds its name to this
// address is refused), and every request but those of the page's own files must carry the access token,
// in the X-Access-Token header or the token query parameter. A cookie never carries it: browsers send a
// cookie of 127.0.0.1 to every port of that address, so another local server would receive it. Only GET
// and POST are served; a POST must be JSON from this origin. No cross-origin reads are allowed (no CORS
// headers, a same-origin resource policy, a strict content policy).
// A refused request gets a 4xx answer and changes nothing. What any peer can cost before these checks is
// bounded by the HTTP server; byte ranges are not served (every answer is whole, and small).
class PageServer {
public:
    PageServer(LiveDesktop& desktop, DesktopKeeper& keeper, AccessToken token);
    ~PageServer();

    // Binds 127.0.0.1:port (0: a free port); a failure, with its reason, when it cannot.
    foundation::Result<void> bind(int port);
    int port() const { return server_.port(); }
    std::string address() const;

    // Serves from context's loop (nothing: the default context's) until stop(), as HttpServer does.
    void start(GMainContext* context = nullptr);
    void stop();

private:
    HttpServer::Answer answer(const HttpRequest& request, const HttpServer::Reply& reply);
    std::optional<HttpResponse> refusal(const HttpRequest& request);
    HttpServer::Answer press(const HttpRequest& request, const HttpServer::Reply& reply);
    HttpResponse tap(const HttpRequest& request);
    HttpServer::Answer edit(const std::string& action, const HttpRequest& request, const HttpServer::Reply& reply);
    HttpServer::Answer preview(const std::string& path, const HttpRequest& request, const HttpServer::Reply& reply);

    LiveDesktop& desktop_;
    DesktopKeeper& keeper_;
    AccessToken token_;
    UrlOpener opener_;
    HttpServer server_;
    std::unique_ptr<LoopNews> news_;  // of the desktop's changes, for the streams
    std::size_t listener_ = 0;        // of the desktop's changes
    std::size_t keeperListener_ = 0;  // of the widgets placed and the catalog
};

}  // namespace widgethost::serve
