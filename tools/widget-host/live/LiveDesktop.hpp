#pragma once

#include "ExtensionSupervisor.hpp"
#include "PictureCache.hpp"
#include "ShownDesktop.hpp"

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
#include <tuple>
#include <vector>

namespace widgethost::serve {

// The live desktop: the placed widgets, what each shows, and the one extension behind them.
//
// Which widgets are placed, and where, is the desktop model's (DesktopKeeper's), which hands each
// arrangement here (setPlacements); what the extension offers goes back to it (offered()). A widget keeps
// what it shows for as long as its id, kind and family stay: a move draws nothing again.
//
// One worker thread owns the extension (through ExtensionSupervisor): it starts and restarts it, asks for
// timelines when a reload is asked for, and presses controls. When a placed widget is reloaded the host asks
// its timeline in each of the six colour-scheme and rendering-mode environments at once, so that whichever
// style the page shows, it shows the same entry, and nothing else the extension could read later (policy
// `never`) slips into a picture. What each widget shows is handed to the pictures (PictureCache), which lay
// it out and draw it for the faces.
class LiveDesktop {
public:
    struct Options {
        std::string locale;
        HostLimits limits;
        // A reload round asks no longer than this (it always finishes the request it has begun); what it
        // did not reach, by widget and style, goes first in the next.
        std::chrono::milliseconds reloadRoundLimit{10'000};
    };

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
    // How many times the extension's catalog has been read: offered() may have changed when this has.
    std::uint64_t catalogReads();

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

    // A widget of kind in family as the gallery of widgets that can be added shows it: the entry of its
    // snapshot request with the preview flag set, drawn in style. done is called once: at once (from this
    // call) for a preview kept from an earlier ask, a kind or family the extension does not offer, or one
    // preview too many waiting; otherwise from the worker, which asks between the requests of a reload round,
    // one preview at a time. A preview the extension fails or refuses, or one asked while the extension is
    // not running, shows the placeholder look, and is not kept. Previews are kept (a few, by kind, family
    // and style) until the extension starts again or the kind is reloaded.
    struct Preview {
        enum class Outcome { drawn, placeholder, notOffered, stopping } outcome;
        std::string png;     // empty for notOffered and stopping
        std::string reason;  // why it is not drawn, if it is not
    };
    using PreviewDone = std::function<void(const Preview&)>;
    void preview(const std::string& kind, toolkit::WidgetFamily family, const PictureStyle& style, PreviewDone done);
    static constexpr std::size_t maxWaitingPreviews = 16;
    static constexpr std::size_t maxKeptPreviews = 48;

    // What the faces show in style: the widgets with their accessibility elements, the controls, and why
    // the extension is not running, if it is not; their pictures; what a tap on one opens (PictureCache).
    ShownDesktop shown(const PictureStyle& style) { return pictures_.shown(style); }
    std::optional<std::string> picture(const std::string& id, const PictureStyle& style) { return pictures_.picture(id, style); }
    bool draw(const std::string& id, const PictureStyle& style, cairo_t* cairo, const toolkit::Color& tint) { return pictures_.draw(id, style, cairo, tint); }
    foundation::Result<std::optional<std::string>> hitTest(const std::string& id, const PictureStyle& style, toolkit::Point point) {
        return pictures_.hitTest(id, style, point);
    }
    // The SVG of the image a control's label names; nothing for an unknown control or an unreadable image.
    std::optional<std::string> controlImage(const std::string& controlKind);

    // A face showing the desktop in style: while it watches, every change is laid out (and, for pictures,
    // drawn) in its style by the worker before the change is announced, so the face's requests that follow
    // find it ready and never lay out on their own thread.
    using Watching = PictureCache::Watching;
    void watch(const PictureStyle& style, Watching what = Watching::pictures) { pictures_.watch(style, what); }
    void unwatch(const PictureStyle& style, Watching what = Watching::pictures) { pictures_.unwatch(style, what); }

    // listener is called from the worker after every change, with the desktop's lock held: it must not
    // call back into the desktop, only hand the news to its own thread. The number given back ends it.
    std::size_t listen(std::function<void()> listener);
    void stopListening(std::size_t listener);

    LiveDesktop(const LiveDesktop&) = delete;
    LiveDesktop& operator=(const LiveDesktop&) = delete;

private:
    static constexpr std::size_t styleCount = PictureCache::styleCount;

    struct PlacedWidget {
        Placement placement;
        std::string name;
        PictureCache::Views views;
        std::string problem;  // why the placeholder look is shown, if it is
        std::uint64_t generation = 0;
        // A reload under way: the styles still to ask, what those asked gave, and the reload's number (a
        // reload asked again meanwhile starts the widget over).
        std::bitset<styleCount> due;
        PictureCache::Views fresh;
        std::uint64_t dueSince = 0;
    };
    struct Control {
        std::string kind, title, name, image;
    };
    struct Press {
        std::uint64_t ticket;
        std::string kind;
        PressDone done;
    };
    // A preview waiting for the worker, with everyone who asked for it meanwhile.
    using PreviewKey = std::tuple<std::string, toolkit::WidgetFamily, PictureCache::Key>;  // kind, family, style
    struct PreviewAsk {
        PreviewKey key;
        PictureStyle style;
        std::vector<PreviewDone> done;
    };

    LiveDesktop(Options options, ExtensionLauncher launch, std::unique_ptr<toolkit::WidgetDrawing> drawing);
    void run();
    void supervise();
    void extensionFailed(const std::string& reason);
    bool loadCatalog();
    void reloadRound();
    void servePresses();
    void servePreview();
    void forgetPreviews(const std::optional<std::string>& kind);  // with mutex_ held
    toolkit::EnvironmentValues previewEnvironment(const std::string& kind, toolkit::WidgetFamily family, const PictureStyle& style) const;
    bool stopping();
    // Marks the placed widgets of kind (every widget when nothing) due for a reload; how many; with mutex_ held.
    std::size_t queueReload(const std::optional<std::string>& kind, const std::string& why);
    // Notes what the round about to be asked is for (the log says it): why, and of which kind (nothing:
    // every widget); before the widgets are queued, with mutex_ held.
    void noteRound(const std::optional<std::string>& kind, const std::string& why);
    void queueWidget(PlacedWidget& widget);  // with mutex_ held
    PlacedWidget* find(const std::string& id);  // with mutex_ held
    // Shows what the widgets of the same kind and family due for their timelines got from one of them.
    void shareViews(const PlacedWidget& from);  // with mutex_ held
    void dropDue();  // nothing is due any more; with mutex_ held
    void waitForWork(std::chrono::steady_clock::time_point due);
    foundation::Result<void> pressControl(const std::string& kind);
    void showPlaceholders(const std::string& problem);
    // Hands the desktop as it is now to the pictures, then tells the listeners; with mutex_ held.
    void changed();
    toolkit::EnvironmentValues environmentFor(const Placement& placement, const PictureStyle& style) const;
    PictureCache::Views placeholders(const Placement& placement) const;  // the placeholder look in every style

    Options options_;
    ExtensionSupervisor extension_;  // the worker's alone

    PictureCache pictures_;  // with a lock of its own, taken after mutex_ when both are

    std::mutex mutex_;  // guards everything below
    foundation::WakeUp wake_;  // signalled to wake the worker
    std::map<std::size_t, std::function<void()>> listeners_;
    std::size_t lastListener_ = 0;
    std::string resources_;
    std::map<std::string, std::string> widgetNames_;
    std::optional<std::vector<widgetkit::wire::WidgetMember>> offered_;
    std::uint64_t catalogReads_ = 0;
    std::vector<Control> controls_;
    std::vector<PlacedWidget> widgets_;
    std::string problem_;  // why the extension is not running
    std::uint64_t generation_ = 1;
    std::deque<std::string> dueWidgets_;  // ids of the widgets with styles due, the first to ask first
    std::string roundWhy_;                // what the reloads waiting were asked for: "start" or "reload"
    bool roundEverything_ = false;        // and whether of every widget,
    std::set<std::string> roundKinds_;    // or of which kinds
    std::deque<Press> presses_;                   // waiting for the worker
    std::uint64_t lastTicket_ = 0;
    std::deque<PreviewAsk> previews_;                // waiting for the worker
    std::map<PreviewKey, std::string> keptPreviews_;  // PNGs, maxKeptPreviews at most,
    std::deque<PreviewKey> keptOrder_;                // the oldest first
    bool toldPreview_ = false;  // whether a preview not drawn was logged in this run of the extension (the
                                // worker's): the first is, the gallery counts the rest
    std::uint64_t previewEpoch_ = 0;                  // counts forgetPreviews(): a preview asked before is not kept
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace widgethost::serve
