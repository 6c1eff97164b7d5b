#include "DesktopSurface.hpp"

#include "Arrangement.hpp"
#include "ButtonAction.hpp"
#include "ControlStrip.hpp"
#include "DesktopWindow.hpp"
#include "DesktopKeeper.hpp"
#include "EventLog.hpp"
#include "FloatingPicture.hpp"
#include "PreviewWarmer.hpp"
#include "UndoToast.hpp"
#include "WidgetGallery.hpp"
#include "WidgetPanel.hpp"
#include "OutputNames.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>

#include <array>
#include <cerrno>
#include <cmath>

namespace widgethost::serve {
namespace {

using desktop::ArrangedOutput;
using desktop::ArrangedSize;
using desktop::ArrangedSpot;
using desktop::ArrangedWidget;

// The largest widget a surface is made for, in points a side: four times it in pixels, at the highest
// scale an output has, stays well within what Cairo's image surfaces (32,767 pixels a side) can hold.
constexpr double largestSurface = 2048;

// A widget's size in whole points, rounded up so that nothing of it is cut; nothing for a size no
// surface is made for.
std::optional<std::array<int, 2>> surfaceSize(const toolkit::Size& size) {
    if (!(size.width >= 1 && size.height >= 1 && size.width <= largestSurface && size.height <= largestSurface)) return std::nullopt;
    return std::array<int, 2>{static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height))};
}

// The outputs as the arrangement depends on them: each one's place and size.
std::vector<std::array<int, 4>> outputsNow() {
    std::vector<std::array<int, 4>> outputs;
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area{0, 0, 0, 0};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        outputs.push_back({area.x, area.y, area.width, area.height});
    }
    return outputs;
}

// The monitor as it describes itself, "make model", as far as the display says; empty when it says nothing.
// (Neither Wayland's outputs nor GTK give a serial.)
std::string monitorDescription(GdkMonitor* monitor) {
    std::string description;
    for (const char* part : {gdk_monitor_get_manufacturer(monitor), gdk_monitor_get_model(monitor)})
        if (part != nullptr && part[0] != '\0') description += (description.empty() ? "" : " ") + std::string(part);
    return description;
}

}  // namespace

foundation::Result<std::unique_ptr<DesktopSurface>> DesktopSurface::open(LiveDesktop& desktop, DesktopKeeper& keeper, DisplayLost displayLost,
                                                                         OutputsSeen outputsSeen) {
    // The name screen readers know the host by.
    g_set_prgname("nesk-widget-host");
    g_set_application_name("nesk-widget-host");
    if (!gtk_init_check(nullptr, nullptr)) return foundation::Failure{"there is no display to show the widgets on"};
    if (!gtk_layer_is_supported() && !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        return foundation::Failure{"the display has no layer shell (a Wayland compositor such as sway is needed) and is not X11"};
    return std::unique_ptr<DesktopSurface>(new DesktopSurface(desktop, keeper, std::move(displayLost), std::move(outputsSeen)));
}

DesktopSurface::DesktopSurface(LiveDesktop& desktop, DesktopKeeper& keeper, DisplayLost displayLost, OutputsSeen outputsSeen)
    : desktop_(desktop), keeper_(keeper), rendering_(keeper.rendering()), displayLost_(std::move(displayLost)), outputsSeen_(std::move(outputsSeen)) {}

DesktopSurface::~DesktopSurface() {
    if (retiring_ != 0) g_source_remove(retiring_);
    warmer_.reset();
    drag_.reset();
    toast_.reset();
    gallery_.reset();
    hideCatchers();
    if (arranging_ != 0) g_source_remove(arranging_);
    if (displayWatch_ != 0) g_source_remove(displayWatch_);
    if (listener_ != 0) desktop_.stopListening(listener_);
    news_.reset();
    if (watched_) desktop_.unwatch(*watched_, LiveDesktop::Watching::layouts);
    g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
    g_signal_handlers_disconnect_by_data(gdk_display_get_default(), this);
}

PictureStyle DesktopSurface::style() const {
    // The desktop's colour scheme, in the widgets' rendering on the desktop. The layout does not depend on
    // the pixels per point: one serves every output.
    return PictureStyle{appearance_->scheme(), rendering_, 1};
}

// The display's connection closing (the compositor or X server has gone) is heard before GTK's own
// source touches it, which would end the process without a word of the host's: GTK's source flushes what
// is waiting to be sent as it prepares to wait, and a flush to a closed connection ends the process. The
// watch is a source of a higher priority that prepares first: on Wayland it sends what is waiting itself,
// so that GTK's flush has nothing left to send, however soon after the compositor goes; once it finds the
// connection closed it is ready, and the loop prepares no source of a lower priority, GTK's among them.
// A compositor that goes as it ends sends its last events first, and what GTK answers them with is sent
// by the watch.
namespace {

struct DisplayWatch {
    GSource source;
    int descriptor;
    wl_display* wayland;  // null on X11
    gpointer tag;
    DesktopSurface* surface;
};

bool hungUp(int descriptor) {
    pollfd looked{descriptor, 0, 0};
    return ::poll(&looked, 1, 0) > 0 && (looked.revents & (POLLHUP | POLLERR)) != 0;
}

GSourceFuncs displayWatchFuncs = {
    [](GSource* source, gint* timeout) -> gboolean {
        *timeout = -1;
        auto* watch = reinterpret_cast<DisplayWatch*>(source);
        if (watch->wayland != nullptr && wl_display_flush(watch->wayland) < 0 && errno != EAGAIN) return TRUE;
        return hungUp(watch->descriptor);
    },
    [](GSource* source) -> gboolean {
        auto* watch = reinterpret_cast<DisplayWatch*>(source);
        return (g_source_query_unix_fd(source, watch->tag) & (G_IO_HUP | G_IO_ERR)) != 0;
    },
    [](GSource* source, GSourceFunc, gpointer) -> gboolean {
        reinterpret_cast<DisplayWatch*>(source)->surface->displayClosed();
        return G_SOURCE_REMOVE;
    },
    nullptr, nullptr, nullptr,
};

}  // namespace

void DesktopSurface::watchDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    int descriptor = -1;
    wl_display* wayland = nullptr;
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        wayland = gdk_wayland_display_get_wl_display(display);
        descriptor = wl_display_get_fd(wayland);
    }
    else if (GDK_IS_X11_DISPLAY(display)) descriptor = ConnectionNumber(gdk_x11_display_get_xdisplay(display));
    if (descriptor < 0) return;
    GSource* source = g_source_new(&displayWatchFuncs, sizeof(DisplayWatch));
    auto* watch = reinterpret_cast<DisplayWatch*>(source);
    watch->descriptor = descriptor;
    watch->wayland = wayland;
    watch->surface = this;
    watch->tag = g_source_add_unix_fd(source, descriptor, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR));
    g_source_set_priority(source, G_PRIORITY_HIGH);
    displayWatch_ = g_source_attach(source, nullptr);
    g_source_unref(source);
}

void DesktopSurface::displayClosed() {
    displayWatch_ = 0;
    logEvent("the display has gone: the widgets cannot be shown any more");
    displayLost_();
}

// Once the display has told all there is of the change (the new output's name and size come after it).
void DesktopSurface::arrangeAgainSoon() {
    if (arranging_ != 0) return;
    arranging_ = g_timeout_add(100, [](gpointer data) -> gboolean {
        auto& surface = *static_cast<DesktopSurface*>(data);
        surface.arranging_ = 0;
        // Only a change of the outputs themselves: asking their names makes the display say they
        // changed, with nothing changed.
        if (outputsNow() != surface.outputs_) surface.arrange();
        return G_SOURCE_REMOVE;
    }, this);
}

void DesktopSurface::styleChanged() {
    const PictureStyle now = style();
    if (watched_ && watched_->scheme == now.scheme) return;
    if (watched_) desktop_.unwatch(*watched_, LiveDesktop::Watching::layouts);
    desktop_.watch(now, LiveDesktop::Watching::layouts);
    watched_ = now;
}

void DesktopSurface::show() {
    watchDisplay();
    // Outputs that come, go or change their size or scale: the widgets are arranged again.
    g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(+[](GdkScreen*, gpointer data) {
                         static_cast<DesktopSurface*>(data)->arrangeAgainSoon();
                     }),
                     this);
    for (const char* change : {"monitor-added", "monitor-removed"})
        g_signal_connect(gdk_display_get_default(), change, G_CALLBACK(+[](GdkDisplay*, GdkMonitor*, gpointer data) {
                             static_cast<DesktopSurface*>(data)->arrangeAgainSoon();
                         }),
                         this);
    // A new colour scheme or accent colour is a new style of every widget, and of the controls.
    appearance_ = std::make_unique<DesktopAppearance>([this] {
        // The widgets are drawn again in it, those kept included.
        styleChanged();
        update(true);
        if (strip_) strip_->setScheme(appearance_->scheme());
    });
    styleChanged();
    // Changes come from the desktop's worker; the surface hears of them on the loop, once however many
    // came meanwhile.
    news_ = std::make_unique<LoopNews>(nullptr, [this] { update(); });
    listener_ = desktop_.listen([this] { news_->give(); });
    update();
}

void DesktopSurface::update(bool redrawAll) {
    const auto shown = desktop_.shown(style());
    // Each widget keeps its panel while its size stays: what it shows is drawn again, and a widget moved is
    // only moved (arrange()), not drawn again. A new widget, or one of another size, gets a new panel.
    const bool sameControls = strip_ ? strip_->controls() == shown.controls : shown.controls.empty();
    bool arrangeAgain = !sameControls;
    std::vector<std::unique_ptr<Panel>> panels;
    std::vector<const ShownWidget*> made;  // the widgets given new panels
    for (const auto& widget : shown.widgets) {
        const auto size = surfaceSize(widget.size);
        if (!size) {
            if (toldSizes_.insert(widget.id).second)
                logEvent("widget " + widget.id + " (" + widget.placement.kind + ") is " + std::to_string(widget.size.width) + " x " +
                         std::to_string(widget.size.height) + " points, a size no surface is made for: not shown");
            continue;
        }
        const auto kept = std::find_if(panels_.begin(), panels_.end(), [&](const std::unique_ptr<Panel>& panel) {
            return panel && panel->id == widget.id && panel->width == (*size)[0] && panel->height == (*size)[1];
        });
        if (kept != panels_.end()) {
            Panel& panel = **kept;
            if (panel.placement.place != widget.placement.place) arrangeAgain = true;
            const bool resized = panel.placement.family != widget.placement.family;
            panel.placement = widget.placement;
            if (resized) panel.offerActions();
            panel.cornerRadius = widget.cornerRadius;
            panel.rename(widget.name);
            panel.showElements(widget.elements);
            // Drawn again only when it shows something else: a new entry, or the desktop's new style.
            if (panel.generation != widget.generation || redrawAll) {
                panel.forgetPicture();
                gtk_widget_queue_draw(panel.window);
            }
            panel.generation = widget.generation;
            panels.push_back(std::move(*kept));
            continue;
        }
        panels.push_back(std::make_unique<Panel>(*this, widget.id, widget.placement, widget.name, widget.generation, widget.cornerRadius,
                                                 (*size)[0], (*size)[1]));
        made.push_back(&widget);
        arrangeAgain = true;
    }
    // Panels of widgets gone are destroyed with the old list; a drag of one ends, the keyboard leaves it.
    if (drag_ && std::none_of(panels.begin(), panels.end(), [&](const auto& panel) { return panel->id == drag_->id; })) drag_.reset();
    if (focused_ && std::none_of(panels.begin(), panels.end(), [&](const auto& panel) { return panel->id == *focused_; })) focused_.reset();
    arrangeAgain = arrangeAgain || std::any_of(panels_.begin(), panels_.end(), [](const auto& panel) { return panel != nullptr; });
    panels_ = std::move(panels);
    if (!sameControls) {
        strip_.reset();
        if (!shown.controls.empty()) strip_ = std::make_unique<ControlStrip>(desktop_, shown.controls, appearance_->scheme(), [this] { setEditing(true); });
    }
    if (arrangeAgain) arrange();
    // The gallery's previews, drawn ahead on the output it opens on, in the desktop's style.
    if (!warmer_) warmer_ = std::make_unique<PreviewWarmer>(desktop_);
    if (GdkMonitor* output = pointerMonitor()) warmer_->warm(previewStyle(output));
    // The gallery lists what the extension offers now: it is made again once its catalog is read again.
    if (gallery_ && desktop_.catalogReads() != galleryCatalog_) showGallery(gallery_->output());
    for (const auto* widget : made) {
        const auto panel = std::find_if(panels_.begin(), panels_.end(), [&](const auto& p) { return p->id == widget->id; });
        (*panel)->showElements(widget->elements);
    }
}

void DesktopSurface::arrange() {
    GdkDisplay* display = gdk_display_get_default();
    outputs_ = outputsNow();
    const auto names = outputNames(display);
    std::vector<GdkMonitor*> monitors;
    std::vector<ArrangedOutput> outputs;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        const auto named = names.find(monitor);
        monitors.push_back(monitor);
        outputs.push_back(ArrangedOutput{named == names.end() ? std::string() : named->second, outputs_[static_cast<std::size_t>(i)][2],
                                         outputs_[static_cast<std::size_t>(i)][3], monitorDescription(monitor)});
    }
    std::vector<ArrangedWidget> widgets;
    for (const auto& panel : panels_) {
        const desktop::Place& place = panel->placement.place;
        const auto offset = [](double value) {
            return static_cast<int>(std::lround(std::isfinite(value) ? std::clamp(value, -desktop::maxOffset, desktop::maxOffset) : 0.0));
        };
        widgets.push_back(ArrangedWidget{place.output, place.anchor, offset(place.x), offset(place.y), panel->width, panel->height, place.outputDescription});
    }
    std::optional<ArrangedSize> strip;
    if (strip_) strip = ArrangedSize{strip_->width(), strip_->height()};
    const auto arrangement = desktop::arrange(outputs, widgets, strip);
    if (outputsSeen_) outputsSeen_(outputs, strip);
    for (const auto& name : arrangement.unknownOutputs)
        if (toldOutputs_.insert(name).second) logEvent("no output is named " + name + ": its widgets are shown on the first output until it comes");
    const auto monitorOf = [&](const ArrangedSpot& spot) { return spot.output ? monitors[*spot.output] : nullptr; };
    monitors_ = monitors;
    outputNames_.clear();
    for (const auto& output : outputs) outputNames_.push_back(output.name);

    std::string controlsAt;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const auto& spot = arrangement.widgets[i];
        auto& panel = *panels_[i];
        panel.shownOn = spot.output.value_or(0);
        panel.left = spot.x;
        panel.top = spot.y;
        if (panel.window)
            moveDesktopWindow(panel.window, monitorOf(spot), spot.x, spot.y);
        else
            panel.show(monitorOf(spot), spot.x, spot.y);
    }
    // The strip is shown after the widgets, over them should a crowd reach it.
    stripAt_.reset();
    if (strip_ && arrangement.strip) {
        stripAt_ = Landed{arrangement.strip->output.value_or(0), arrangement.strip->x, arrangement.strip->y};
        strip_->show(monitorOf(*arrangement.strip), arrangement.strip->x, arrangement.strip->y);
        controlsAt = " and the controls (" + std::to_string(strip_->width()) + " x " + std::to_string(strip_->height()) + " points at " +
                     std::to_string(arrangement.strip->x) + ", " + std::to_string(arrangement.strip->y) + ")";
    }
    // Edit mode follows the outputs: the wallpaper of each, and the gallery on one that is still there.
    if (editing_ && !catchers_.empty() && caughtOutputs_ != outputs_) {
        hideCatchers();
        showCatchers();
        if (gallery_ && std::find(monitors_.begin(), monitors_.end(), gallery_->output()) == monitors_.end())
            showGallery(monitors_.empty() ? nullptr : monitors_.front());
    }
    // Said when what is shown changes, not for every move.
    const std::string told = "showing " + std::to_string(panels_.size()) + " widget" + (panels_.size() == 1 ? "" : "s") + controlsAt +
                             " on the desktop (" + std::to_string(outputs.size()) + " outputs)";
    if (told != lastTold_) logEvent(told);
    lastTold_ = told;
}

}  // namespace widgethost::serve
