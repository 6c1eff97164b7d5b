#pragma once

#include "Arrangement.hpp"
#include "DesktopAppearance.hpp"
#include "LiveDesktop.hpp"
#include "LoopNews.hpp"
#include "UrlOpener.hpp"

#include "foundation/Result.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

typedef struct _GdkMonitor GdkMonitor;

namespace widgethost::serve {

class ControlStrip;

// The placed widgets on the desktop itself, under the windows: on a Wayland compositor with the layer-shell
// protocol, each widget is a surface of its own on the bottom layer, transparent around the widget's
// rounded corners, taking no keyboard focus and no room from other windows (DesktopWindow); so a click
// beside a widget reaches what lies below. Where each sits is the arrangement's (Arrangement): on the
// output its placement names, at its anchor and offset, always inside the output, with the extension's
// controls on a strip of their own (ControlStrip) in the first output's top-right corner. They move when
// outputs come, go or change, and follow every edit of the desktop as it is made: a widget added appears,
// one removed goes, one moved is moved without being drawn again.
//
// Each widget is drawn by the same Cairo code as `render`, straight onto its surface at its output's
// scale and again when that scale changes, in the desktop's colour scheme and in the rendering desktop.json
// asks for, the accented one tinted with the desktop's accent colour (DesktopAppearance); every change of
// the desktop or its appearance is repainted. A surface is its widget's size, whatever the elements in it
// claim. Its links and buttons are there for the pointer and for screen readers (AT-SPI, through GTK's
// accessibility bridge), and open what a tap on the page opens. It runs in the host's GLib loop (GTK's
// main loop is GLib's); the desktop's worker lays the widgets out for it, so the loop only draws.
class DesktopSurface {
public:
    // Called, once, when the display has gone: the host cannot show anything any more.
    using DisplayLost = std::function<void()>;
    // Called whenever the widgets are arranged, with the outputs (sizes in points) and the controls' strip.
    using OutputsSeen = std::function<void(const std::vector<desktop::ArrangedOutput>&, std::optional<desktop::ArrangedSize>)>;
    // Connects to the session's display; a failure, with its reason, when there is none or it has no
    // layer shell.
    static foundation::Result<std::unique_ptr<DesktopSurface>> open(LiveDesktop& desktop, toolkit::WidgetRenderingMode rendering,
                                                                    DisplayLost displayLost, OutputsSeen outputsSeen = {});
    ~DesktopSurface();

    // Shows the widgets; on the loop's thread, as every call here.
    void show();

    DesktopSurface(const DesktopSurface&) = delete;
    DesktopSurface& operator=(const DesktopSurface&) = delete;

    struct Panel;

    // Called by the watch on the display's connection when it has closed: logs it and calls displayLost once.
    void displayClosed();

private:
    DesktopSurface(LiveDesktop& desktop, toolkit::WidgetRenderingMode rendering, DisplayLost displayLost, OutputsSeen outputsSeen);
    // Shows the desktop's widgets as they are now; redrawAll: the style changed, so every widget kept is
    // drawn again, not only those showing a new entry.
    void update(bool redrawAll = false);
    void arrange();
    void arrangeAgainSoon();
    void watchDisplay();
    void styleChanged();
    PictureStyle style() const;

    LiveDesktop& desktop_;
    toolkit::WidgetRenderingMode rendering_;
    DisplayLost displayLost_;
    OutputsSeen outputsSeen_;
    std::unique_ptr<DesktopAppearance> appearance_;
    UrlOpener opener_;
    std::vector<std::unique_ptr<Panel>> panels_;  // in the desktop's order
    std::unique_ptr<ControlStrip> strip_;
    std::size_t listener_ = 0;
    std::optional<PictureStyle> watched_;  // the style the worker lays out for the surface
    unsigned arranging_ = 0;       // the source that arranges the widgets again
    unsigned displayWatch_ = 0;    // the source that hears the display go
    std::vector<std::array<int, 4>> outputs_;  // as they were when the widgets were arranged
    std::set<std::string> toldOutputs_;        // output names said to be unknown
    std::set<std::string> toldSizes_;          // widgets said to be of a size no surface is made for
    std::string lastTold_;                     // what the log last said is shown
    std::unique_ptr<LoopNews> news_;  // of the desktop's changes
};

}  // namespace widgethost::serve
