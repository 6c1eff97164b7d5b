#pragma once

#include "DesktopAppearance.hpp"
#include "LiveDesktop.hpp"
#include "UrlOpener.hpp"

#include "foundation/Result.hpp"

#include <memory>
#include <vector>

namespace widgethost::serve {

// The placed widgets on the desktop itself, under the windows: on a Wayland compositor with the layer-shell
// protocol, each widget is a surface of its own on the bottom layer, transparent around the widget's
// rounded corners, taking no keyboard focus and no room from other windows. The widgets sit in rows from
// the top-left corner of the first output, 16 points from its edges and from each other, as many to a row
// as the output's width holds, and are placed again when the outputs change.
//
// Each shows the picture the page shows (the same Cairo drawing as `render`), drawn at its output's scale
// and again when that scale changes, in the desktop's colour scheme (DesktopAppearance), and every change
// of the desktop or its scheme is repainted. Its links and buttons are there for the pointer and for
// screen readers (AT-SPI, through GTK's accessibility bridge), and open what a tap on the page opens. It runs in the host's
// GLib loop (GTK's main loop is GLib's).
class DesktopSurface {
public:
    // Connects to the session's display; a failure, with its reason, when there is none or it has no
    // layer shell.
    static foundation::Result<std::unique_ptr<DesktopSurface>> open(LiveDesktop& desktop);
    ~DesktopSurface();

    // Shows the widgets; on the loop's thread, as every call here.
    void show();

    DesktopSurface(const DesktopSurface&) = delete;
    DesktopSurface& operator=(const DesktopSurface&) = delete;

    struct Panel;

private:
    explicit DesktopSurface(LiveDesktop& desktop);
    void update(bool placeAgain = false);

    LiveDesktop& desktop_;
    std::unique_ptr<DesktopAppearance> appearance_;
    UrlOpener opener_;
    std::vector<std::unique_ptr<Panel>> panels_;
    std::size_t listener_ = 0;
    std::shared_ptr<bool> alive_;  // held by the news of changes on its way to the loop
};

}  // namespace widgethost::serve
