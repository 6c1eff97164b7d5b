#pragma once

#include "Arrangement.hpp"
#include "Landing.hpp"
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

typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkWidget GtkWidget;

namespace widgethost::serve {

class ControlStrip;
class DesktopKeeper;
class FloatingPicture;
class PreviewWarmer;
class UndoToast;
class WidgetGallery;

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
//
// The person arranges the widgets on it too, in edit mode, every edit made through the desktop keeper
// (so the page, the bus and the command line see it, and it is kept and can be undone): entered from a
// widget's menu (a right-click: "Edit Widgets…", its other sizes, "Remove Widget"), the controls' strip's
// edit button, the bus or the command line, it shows the gallery of widgets that can be added (WidgetGallery). A widget pressed then is
// dragged: its picture follows the pointer, a mark shows where it will land (Landing: on the grid, snapped
// to the output's margins and the neighbours' edges, never on another widget), and it lands there on
// release, on whichever output the pointer is over. The keyboard walks the widgets from the gallery's search
// field with Tab; the arrows move the one focused by keyStep points (by 1 with Shift), Delete removes it,
// Ctrl+Z undoes, the menu key opens its menu. A removal shows a notice with "Undo" (UndoToast). Escape,
// "Done" or a click on the wallpaper ends edit mode. Screen readers get each edit as an action of the
// widget's panel, and are told what every edit did.
class DesktopSurface {
public:
    // Called, once, when the display has gone: the host cannot show anything any more.
    using DisplayLost = std::function<void()>;
    // Called whenever the widgets are arranged, with the outputs (sizes in points) and the controls' strip.
    using OutputsSeen = std::function<void(const std::vector<desktop::ArrangedOutput>&, std::optional<desktop::ArrangedSize>)>;
    // Connects to the session's display; a failure, with its reason, when there is none or it has no
    // layer shell.
    static foundation::Result<std::unique_ptr<DesktopSurface>> open(LiveDesktop& desktop, DesktopKeeper& keeper, DisplayLost displayLost,
                                                                    OutputsSeen outputsSeen = {});
    ~DesktopSurface();

    // Shows the widgets; on the loop's thread, as every call here.
    void show();

    DesktopSurface(const DesktopSurface&) = delete;
    DesktopSurface& operator=(const DesktopSurface&) = delete;

    struct Panel;

    // Called by the watch on the display's connection when it has closed: logs it and calls displayLost once.
    void displayClosed();

    // Edit mode: on shows the gallery (on the output the pointer was last on over a widget, or the
    // first), off hides it. onChange hears every change.
    void setEditing(bool on);
    bool editing() const { return editing_; }
    void onEditingChanged(std::function<void(bool)> onChange) { editingChanged_ = std::move(onChange); }

    // Points an arrow key, or a screen reader's move, moves the widget focused.
    static constexpr int keyStep = 8;

private:
    DesktopSurface(LiveDesktop& desktop, DesktopKeeper& keeper, DisplayLost displayLost, OutputsSeen outputsSeen);
    // Shows the desktop's widgets as they are now; redrawAll: the style changed, so every widget kept is
    // drawn again, not only those showing a new entry.
    void update(bool redrawAll = false);
    void arrange();
    void arrangeAgainSoon();
    void watchDisplay();
    void styleChanged();
    PictureStyle style() const;

    // Edit mode (DesktopEditing.cpp).
    Panel* panel(const std::string& id) const;
    std::optional<widgetkit::wire::WidgetMember> memberOf(const std::string& kind);  // as the extension offers it
    std::vector<toolkit::WidgetFamily> familiesOf(const std::string& kind);
    std::string nameOf(const std::string& kind);  // its display name, as the extension gives it
    std::optional<std::size_t> indexOf(const std::string& id) const;  // of its panel
    GdkMonitor* pointerMonitor() const;              // the output the pointer was last on over a widget, or the first
    std::string outputName(std::size_t output) const;  // its connector's, empty when unknown
    // The boxes a widget of id keeps clear of on output: the other widgets shown there, and the strip.
    std::vector<desktop::LandingBox> othersOn(std::size_t output, const std::string& id) const;
    void openMenu(const std::string& id, bool fromKeyboard);
    void dragBegan(const std::string& id);
    void dragMoved(const std::string& id, double x, double y);
    void dragEnded(const std::string& id, double x, double y);
    void endDrag();
    void removeWidget(const std::string& id);
    void moveWidgetBy(const std::string& id, int dx, int dy);
    void resizeWidget(const std::string& id, toolkit::WidgetFamily family);
    void addWidget(const std::string& kind, toolkit::WidgetFamily family, std::optional<std::array<int, 2>> dropped);
    void undoEdit();
    bool editKey(const GdkEventKey& key);
    bool focusWidgets(bool last);
    void focus(std::optional<std::size_t> index);
    void announce(const std::string& text);
    void showCatchers();
    void hideCatchers();
    void showGallery(GdkMonitor* output);
    // The style the gallery's previews are drawn in on output: the desktop's, at the output's scale.
    PictureStyle previewStyle(GdkMonitor* output) const;
    // Hides the notice, or the gallery, at once, and destroys it once the loop is back: the call may come
    // from one of its own buttons.
    void retireGallery();
    void retireToast();
    void retireLater();
    // Where a box of size with its top-left corner at (x, y) of the outputs' layout lands, and on which output.
    struct Landed {
        std::size_t output;
        int x, y;  // from the output's top-left corner
    };
    std::optional<Landed> landing(const std::string& id, int x, int y, int width, int height) const;
    std::size_t outputUnder(int x, int y, int width, int height) const;  // of such a box: under its middle, or the nearest
    void moveTo(Panel& panel, const Landed& landed);
    std::array<int, 2> outputOrigin(std::size_t output) const;

    LiveDesktop& desktop_;
    DesktopKeeper& keeper_;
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

    std::vector<GdkMonitor*> monitors_;        // as arranged, in the display's order
    std::vector<std::string> outputNames_;     // their connector names, empty when unknown
    bool editing_ = false;
    std::function<void(bool)> editingChanged_;
    std::unique_ptr<WidgetGallery> gallery_;
    std::unique_ptr<PreviewWarmer> warmer_;  // the gallery's previews, drawn before it opens
    std::uint64_t galleryCatalog_ = 0;          // the desktop's catalogReads() the gallery lists
    std::vector<GtkWidget*> catchers_;          // the wallpaper of each output, while editing
    std::vector<std::array<int, 4>> caughtOutputs_;  // the outputs they were made for
    std::optional<std::string> focused_;        // the widget the keyboard is on, while editing
    std::size_t pointerOutput_ = 0;             // the output the pointer was last on, over a widget
    struct Drag {
        std::string id;
        bool moving = false;
        std::unique_ptr<FloatingPicture> picture;
        std::unique_ptr<FloatingPicture> mark;
        std::optional<Landed> landed;
    };
    std::optional<Drag> drag_;
    std::optional<Landed> stripAt_;  // where the controls' strip is shown
    std::unique_ptr<UndoToast> toast_;
    std::vector<std::unique_ptr<WidgetGallery>> retired_;  // hidden, destroyed once the loop is back
    std::vector<std::unique_ptr<UndoToast>> retiredToasts_;
    unsigned retiring_ = 0;
};

}  // namespace widgethost::serve
