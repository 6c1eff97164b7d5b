#pragma once

#include "DesktopAppearance.hpp"
#include "LiveDesktop.hpp"
#include "LoopNews.hpp"
#include "UrlOpener.hpp"

#include "foundation/Result.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

typedef struct _GdkMonitor GdkMonitor;

namespace widgethost::serve {

class ControlStrip;

// The placed widgets on the desktop itself, under the windows: on a Wayland compositor with the layer-shell
// protocol, each widget is a surface of its own on the bottom layer, transparent around the widget's
// rounded corners, taking no keyboard focus and no room from other windows (DesktopWindow); so a click
// beside a widget reaches what lies below. Each sits on the output its placement names (the first when
// that one is not plugged in), at its anchor and margin; widgets sharing an output and an anchor sit side
// by side, 16 points apart, in rows as wide as the output holds. They are placed again when outputs come,
// go or change. The extension's controls sit on a strip of their own (ControlStrip) in the first output's
// top-right corner.
//
// Each widget is drawn by the same Cairo code as `render`, straight onto its surface at its output's
// scale and again when that scale changes, in the desktop's colour scheme and in the rendering desktop.json
// asks for, the accented one tinted with the desktop's accent colour (DesktopAppearance); every change of
// the desktop or its appearance is repainted. Its links and buttons are there for the pointer and for
// screen readers (AT-SPI, through GTK's accessibility bridge), and open what a tap on the page opens. It
// runs in the host's GLib loop (GTK's main loop is GLib's).
class DesktopSurface {
public:
    // Connects to the session's display; a failure, with its reason, when there is none or it has no
    // layer shell.
    static foundation::Result<std::unique_ptr<DesktopSurface>> open(LiveDesktop& desktop, toolkit::WidgetRenderingMode rendering);
    ~DesktopSurface();

    // Shows the widgets; on the loop's thread, as every call here.
    void show();

    DesktopSurface(const DesktopSurface&) = delete;
    DesktopSurface& operator=(const DesktopSurface&) = delete;

    struct Panel;

private:
    DesktopSurface(LiveDesktop& desktop, toolkit::WidgetRenderingMode rendering);
    void update(bool placeAgain = false);
    void placeAgainSoon();
    // What is placed: the output's connector name (empty: the first), the anchor (Anchor's number), the
    // margin and the size, in points.
    struct Item {
        std::string output;
        int anchor;
        int margin;
        int width, height;
    };
    struct Spot {
        std::size_t index;  // in the items
        GdkMonitor* output;
        int x, y;           // points from the output's top-left corner
    };
    std::vector<Spot> place(const std::vector<Item>& items);
    static std::vector<std::array<int, 4>> outputsNow();

    LiveDesktop& desktop_;
    toolkit::WidgetRenderingMode rendering_;
    std::unique_ptr<DesktopAppearance> appearance_;
    UrlOpener opener_;
    std::vector<std::unique_ptr<Panel>> panels_;
    std::unique_ptr<ControlStrip> strip_;
    std::size_t listener_ = 0;
    unsigned placing_ = 0;  // the source that places the widgets again
    std::vector<std::array<int, 4>> outputs_;  // as they were when the widgets were placed
    std::unique_ptr<LoopNews> news_;  // of the desktop's changes
};

}  // namespace widgethost::serve
