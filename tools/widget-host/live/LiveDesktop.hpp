#pragma once

#include "ExtensionSupervisor.hpp"
#include "WidgetInstance.hpp"

#include "foundation/WakeUp.hpp"

#include "toolkit/Drawing.hpp"
#include "widgetkit/WireMessages.hpp"

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace widgethost::serve {

// A widget placed on the desktop: the desktop model's instance (its id, kind, family and place).
using Anchor = desktop::Anchor;
using Placement = desktop::WidgetInstance;

// How a picture is asked for: colour scheme and rendering mode (the page's), and pixels per point.
struct Look {
    toolkit::ColorScheme scheme = toolkit::ColorScheme::light;
    toolkit::WidgetRenderingMode mode = toolkit::WidgetRenderingMode::fullColor;
    double scale = 2;  // 1 to 4, in steps of 0.25

    // Parses the page's names (the short names of toolkit/view/EnvironmentNames.hpp) and a scale, which is
    // rounded to the nearest step; nothing for other values.
    static std::optional<Look> parse(const std::string& scheme, const std::string& mode, const std::string& scale);
};

// An element of a widget, as screen readers and the pointer find it: its label, its role and its frame in
// points from the widget's top-left corner, inside the widget's rectangle.
struct ShownElement {
    enum class Role { link, button, header, image, text };
    std::string label;
    Role role = Role::text;
    toolkit::Rect frame;
    std::optional<std::string> destination;  // what a link opens
    friend bool operator==(const ShownElement&, const ShownElement&) = default;
};

// A placed widget as a face shows it in one look.
struct ShownWidget {
    std::string id;  // the instance's
    Placement placement;
    std::string name;  // the kind's display name (the kind until the extension has described it)
    toolkit::Size size;
    double cornerRadius = 0;
    std::uint64_t generation = 0;
    std::string problem;                 // why the placeholder look is shown, if it is
    std::vector<ShownElement> elements;  // none while the placeholder look is shown
};

struct ShownControl {
    std::string kind, title, name;
    friend bool operator==(const ShownControl&, const ShownControl&) = default;
};

// The desktop as a face shows it in one look.
struct ShownDesktop {
    std::uint64_t generation = 0;
    std::string problem;  // why the extension is not running, if it is not
    std::vector<ShownWidget> widgets;
    std::vector<ShownControl> controls;
};

// The live desktop: the placed widgets, what each shows, and the one extension behind them.
//
// Which widgets are placed, and where, is the desktop model's (DesktopKeeper's), which hands each
// arrangement here (setPlacements); what the extension offers goes back to it (offered()). A widget keeps
// what it shows for as long as its id, kind and family stay: a move draws nothing again.
//
// One worker thread owns the extension (through ExtensionSupervisor): it starts and restarts it, asks for
// timelines when a reload is asked for, and presses controls. When a placed widget is reloaded the host asks
// its timeline in each of the six colour-scheme and rendering-mode environments at once, so that whichever
// look the page shows, it shows the same entry, and nothing else the extension could read later (policy
// `never`) slips into a picture. Pictures are laid out and drawn only when the page asks for them, and kept
// until the widget changes.
class LiveDesktop {
public:
    struct Options {
        std::string locale;
        HostLimits limits;
        // A reload round asks no longer than this (it always finishes the request it has begun); what it
        // did not reach, by widget and look, goes first in the next.
        std::chrono::milliseconds reloadRoundLimit{10'000};
    };
    // The elements of a widget a face is given at most; the rest are left out (and the log says so once).
    static constexpr std::size_t maxElements = 256;

    // Nothing, with the reason in the log, when the drawing library cannot be loaded.
    static std::unique_ptr<LiveDesktop> make(Options options, ExtensionLauncher launch);
    ~LiveDesktop();

    // Starts the worker: it starts the extension and loads every widget.
    void start();
    // Ends the worker and the extension.
    void stop();

    // The widgets placed from now on, in order, each with its own id (the first maxPlacedWidgets of them):
    // those new, or shown in another family, are asked for their timelines (showing the placeholder look
    // until they have them, or what another widget of their kind and family shows); those gone are forgotten.
    void setPlacements(std::vector<Placement> placements);
    static constexpr std::size_t maxPlacedWidgets = 64;
    // The widgets the extension offers, in its bundle's order; nothing until its catalog has been read.
    std::optional<std::vector<widgetkit::wire::WidgetMember>> offered();

    // Queues a reload of the placed widgets of kind (every widget when nothing). Reloads that wait
    // coalesce: a kind asked for again adds nothing, and a reload of every widget takes in every kind.
    void reload(const std::optional<std::string>& kind);

    // Presses a control: the extension runs its intent. A press never waits behind reloads: the worker
    // takes it before the next request of a reload round. done is called once with how it went: at once
    // (from this call) for an unknown control, a stopping host or one press too many, otherwise from the
    // worker once the extension has answered, or from takeBack.
    struct PressResult {
        enum class Outcome { pressed, unknownControl, failed } outcome;
        std::string reason;  // for a failure
    };
    using PressDone = std::function<void(const PressResult&)>;
    // A ticket for takeBack; 0 when done has already been called.
    std::uint64_t press(const std::string& controlKind, PressDone done);
    // A press that has not started within pressWait() never will in time: its caller takes it back, and it
    // is refused and never runs later. One that has started ends within the request's own time limit.
    void takeBack(std::uint64_t ticket);
    std::chrono::milliseconds pressWait() const;

    // What the faces show in look: the widgets with their accessibility elements, the controls, and why
    // the extension is not running, if it is not.
    ShownDesktop shown(const Look& look);
    // The PNG of widget id in look; nothing for an unknown id.
    std::optional<std::string> picture(const std::string& id, const Look& look);
    // Draws widget id in look onto cairo, in points from its origin, the accented rendering tinted with
    // tint; false for an unknown id.
    bool draw(const std::string& id, const Look& look, cairo_t* cairo, const toolkit::Color& tint);
    // The URL a tap at point (points from the widget's top-left corner) opens in look; nothing when the tap
    // hits no link; a failure for an id that names no widget.
    foundation::Result<std::optional<std::string>> hitTest(const std::string& id, const Look& look, toolkit::Point point);
    // The SVG of the image a control's label names; nothing for an unknown control or an unreadable image.
    std::optional<std::string> controlImage(const std::string& controlKind);

    // A face showing the desktop in look: while it watches, every change is laid out (and, for pictures,
    // drawn) in its look by the worker before the change is announced, so the face's requests that follow
    // find it ready and never lay out on their own thread.
    enum class Watching { pictures, layouts };
    void watch(const Look& look, Watching what = Watching::pictures);
    void unwatch(const Look& look, Watching what = Watching::pictures);

    // listener is called from the worker after every change, with the desktop's lock held: it must not
    // call back into the desktop, only hand the news to its own thread. The number given back ends it.
    std::size_t listen(std::function<void()> listener);
    void stopListening(std::size_t listener);

    LiveDesktop(const LiveDesktop&) = delete;
    LiveDesktop& operator=(const LiveDesktop&) = delete;

private:
    static constexpr std::size_t lookCount = 6;  // 2 colour schemes x 3 rendering modes
    static std::size_t lookIndex(const Look& look);

    struct Rendered {
        toolkit::WidgetLayout layout;
        std::vector<ShownElement> elements;  // inside the widget, maxElements at most
        std::string png;  // drawn on first ask
    };
    struct PlacedWidget {
        Placement placement;
        std::string name;
        std::array<std::shared_ptr<const toolkit::ResolvedView>, lookCount> views;
        std::string problem;  // why the placeholder look is shown, if it is
        std::uint64_t generation = 0;
        std::map<std::pair<std::size_t, int>, Rendered> rendered;  // by look index and scale in quarters
        // A reload under way: the looks still to ask, what those asked gave, and the reload's number (a
        // reload asked again meanwhile starts the widget over).
        std::bitset<lookCount> due;
        std::array<std::shared_ptr<const toolkit::ResolvedView>, lookCount> fresh;
        std::uint64_t dueSince = 0;
        bool toldElementsLeftOut = false;
    };
    struct Control {
        std::string kind, title, name, image;
    };
    struct Press {
        std::uint64_t ticket;
        std::string kind;
        PressDone done;
    };
    struct Watchers {
        int pictures = 0;
        int layouts = 0;
    };

    LiveDesktop(Options options, ExtensionLauncher launch, std::unique_ptr<toolkit::WidgetDrawing> drawing);
    void run();
    void supervise();
    void extensionFailed(const std::string& reason);
    bool loadCatalog();
    void reloadRound();
    void servePresses();
    bool stopping();
    // Marks the placed widgets of kind (every widget when nothing) due for a reload; how many; with mutex_ held.
    std::size_t queueReload(const std::optional<std::string>& kind, const std::string& why);
    void queueWidget(PlacedWidget& widget);  // with mutex_ held
    PlacedWidget* find(const std::string& id);  // with mutex_ held
    // Shows what the widgets of the same kind and family due for their timelines got from one of them.
    void shareViews(const PlacedWidget& from);  // with mutex_ held
    void dropDue();  // nothing is due any more; with mutex_ held
    void waitForWork(std::chrono::steady_clock::time_point due);
    foundation::Result<void> pressControl(const std::string& kind);
    void showPlaceholders(const std::string& problem);
    void changed();  // with mutex_ held
    void drawForWatchers(PlacedWidget& widget);  // with mutex_ held
    Rendered& rendered(PlacedWidget& widget, const Look& look);  // with mutex_ held
    toolkit::EnvironmentValues environmentFor(const Placement& placement, const Look& look) const;

    Options options_;
    ExtensionSupervisor extension_;  // the worker's alone

    std::mutex mutex_;  // guards everything below, the drawing library included
    foundation::WakeUp wake_;  // signalled to wake the worker
    std::map<std::size_t, std::function<void()>> listeners_;
    std::size_t lastListener_ = 0;
    std::unique_ptr<toolkit::WidgetDrawing> drawing_;
    std::string resources_;
    std::map<std::string, std::string> widgetNames_;
    std::optional<std::vector<widgetkit::wire::WidgetMember>> offered_;
    std::vector<Control> controls_;
    std::vector<PlacedWidget> widgets_;
    std::string problem_;  // why the extension is not running
    std::uint64_t generation_ = 1;
    std::map<std::pair<std::size_t, int>, Watchers> watchedLooks_;  // by look index and scale in quarters
    std::deque<std::string> dueWidgets_;  // ids of the widgets with looks due, the first to ask first
    std::string roundWhy_;                // what the reloads waiting were asked for: "start" or "reload"
    bool roundEverything_ = false;        // and whether of every widget,
    std::set<std::string> roundKinds_;    // or of which kinds
    std::deque<Press> presses_;                   // waiting for the worker
    std::uint64_t lastTicket_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace widgethost::serve
