#pragma once

#include "DesktopAppearance.hpp"
#include "LiveDesktop.hpp"
#include "LoopNews.hpp"
#include "UrlOpener.hpp"

#include "foundation/Result.hpp"

#include <array>
#include <memory>
#include <vector>

typedef struct _GdkMonitor GdkMonitor;

namespace widgethost::serve {

// The placed widgets on the desktop itself, under the windows: on a Wayland compositor with the layer-shell
// protocol, each widget is a surface of its own on the bottom layer, transparent around the widget's
// rounded corners, taking no keyboard focus and no room from other windows. Each sits on the output its
// placement names (the first when that one is not plugged in), at its anchor and margin; widgets sharing
// an output and an anchor sit side by side, 16 points apart, in rows as wide as the output holds. They are
// placed again when outputs come, go or change.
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
    void placeAgainSoon();
    struct Spot {
        std::size_t index;  // in the described widgets
        GdkMonitor* output;
        int x, y;           // points from the output's top-left corner
    };
    std::vector<Spot> place(const nlohmann::json& widgets);
    static std::vector<std::array<int, 4>> outputsNow();

    LiveDesktop& desktop_;
    std::unique_ptr<DesktopAppearance> appearance_;
    UrlOpener opener_;
    std::vector<std::unique_ptr<Panel>> panels_;
    std::size_t listener_ = 0;
    unsigned placing_ = 0;  // the source that places the widgets again
    std::vector<std::array<int, 4>> outputs_;  // as they were when the widgets were placed
    std::unique_ptr<LoopNews> news_;  // of the desktop's changes
};

}  // namespace widgethost::serve
