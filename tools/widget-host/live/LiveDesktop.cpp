/*
 * Keeps the pictures of the placed widgets up to date by asking one extension process for their
 * content on a worker thread. Callers queue presses, previews and reloads under mutex_ and signal
 * wake_; run() then starts or checks the extension, serves the queues and asks for the widgets
 * due. Requests go to the extension from the worker alone and without mutex_ held, so an answer is
 * compared with the state again before it is kept. What is shown changes through changed(), which
 * gives pictures_ a whole new desktop. Nothing queued is served before start(), and stop() answers
 * what still waits.
 */
#include "LiveDesktop.hpp"

#include "DrawingModule.hpp"
#include "EventLog.hpp"
#include "Looks.hpp"

#include "toolkit/view/EnvironmentNames.hpp"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

namespace widgethost::serve {
namespace {

using Clock = std::chrono::steady_clock;
// The worker sleeps until it is given work, the running extension ends (its process descriptor), or a
// stopped one's back-off is over; and looks at a running extension's memory this often while idle.
constexpr std::chrono::seconds idleLook{30};
// Bounds on what the host keeps for an extension, whatever it offers or is asked: controls shown, distinct
// kinds a round's log line names, presses waiting.
constexpr std::size_t maxControls = 16;
constexpr std::size_t maxWaitingKinds = 256;
constexpr std::size_t maxWaitingPresses = 8;
constexpr std::size_t maxImageLength = 1024 * 1024;

// The name becomes one file name under the resources' Images folder. No slash is among the allowed
// characters and a leading dot is refused, so "sun.fill" passes while "../sun", ".sun" and an
// empty name do not.
bool isPlainImageName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_'))
            return false;
    return true;
}

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// Gives null, with the reason logged, when the drawing module cannot be loaded. The object it
// gives has no worker yet: that comes with start().
std::unique_ptr<LiveDesktop> LiveDesktop::make(Options options, ExtensionLauncher launch) {
    auto drawing = loadDrawingModule();
    if (!drawing) {
        logEvent(drawing.reason());
        return nullptr;
    }
    return std::unique_ptr<LiveDesktop>(new LiveDesktop(std::move(options), std::move(launch), std::move(*drawing)));
}

LiveDesktop::LiveDesktop(Options options, ExtensionLauncher launch, std::unique_ptr<toolkit::WidgetDrawing> drawing)
    : options_(std::move(options)), extension_(std::move(launch), options_.limits), pictures_(std::move(drawing), options_.locale) {
    // Shows an empty desktop with its problem at once, so that pictures_ has one to give before
    // the worker has run.
    const std::lock_guard lock(mutex_);
    problem_ = "starting the extension";
    changed();
}

LiveDesktop::~LiveDesktop() { stop(); }

void LiveDesktop::start() {
    worker_ = std::thread([this] { run(); });
}

// The worker is joined before the extension is stopped, as the two would otherwise use extension_
// at once. It must not be called from a callback the worker runs, since a thread cannot join
// itself. A second call finds nothing to join and nothing waiting.
void LiveDesktop::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.signal();
    if (worker_.joinable()) worker_.join();
    extension_.stop();
    // Presses still waiting are answered.
    std::deque<Press> waiting;
    {
        const std::lock_guard lock(mutex_);
        // The queue is swapped out so that the callbacks run without mutex_. It stays empty
        // afterwards, since press() and preview() refuse once stopping_ is set.
        std::swap(waiting, presses_);
    }
    for (auto& press : waiting) press.done({PressResult::Outcome::failed, "the host is stopping"});
    std::deque<PreviewAsk> previews;
    {
        const std::lock_guard lock(mutex_);
        std::swap(previews, previews_);
    }
    for (auto& ask : previews)
        for (auto& done : ask.done) done({Preview::Outcome::stopping, {}, "the host is stopping"});
}

toolkit::EnvironmentValues LiveDesktop::environmentFor(const Placement& placement, const PictureStyle& style) const {
    return PictureCache::environmentFor(placement, style, options_.locale);
}

// The views stand in the order of PictureCache::styleAt(), the same index that widget.due and
// widget.fresh use for a style.
PictureCache::Views LiveDesktop::placeholders(const Placement& placement) const {
    PictureCache::Views views;
    for (std::size_t i = 0; i < styleCount; ++i) views[i] = placeholderLook(environmentFor(placement, PictureCache::styleAt(i)));
    return views;
}

// The caller holds mutex_. Listeners run with it held, so they must be short and must not call a
// method that takes it, such as offered() or stopListening(). The number goes up first, which is
// why callers stamp the widgets they change with generation_ + 1 beforehand: at 7 they write 8,
// and the desktop shown is then number 8.
void LiveDesktop::changed() {
    ++generation_;
    PictureCache::Desktop desktop{generation_, problem_, {}, {}};
    desktop.widgets.reserve(widgets_.size());
    for (const auto& widget : widgets_)
        desktop.widgets.push_back(PictureCache::Widget{widget.placement, widget.name, widget.views, widget.problem, widget.generation});
    for (const auto& control : controls_) desktop.controls.push_back(ShownControl{control.kind, control.title, control.name});
    pictures_.show(std::move(desktop));
    for (const auto& [number, listener] : listeners_) listener();
}

std::size_t LiveDesktop::listen(std::function<void()> listener) {
    const std::lock_guard lock(mutex_);
    listeners_.emplace(++lastListener_, std::move(listener));
    return lastListener_;
}

// Listeners are called under the same mutex, so once this returns the listener is not running and
// will not be called again.
void LiveDesktop::stopListening(std::size_t listener) {
    const std::lock_guard lock(mutex_);
    listeners_.erase(listener);
}

// The order of a pass matters: supervise() comes first so that the queues find a new process when
// one was due, and presses go before the preview and the reloads because someone waits for them.
// One preview is served a pass; when more wait, waitForWork() returns at once.
void LiveDesktop::run() {
    for (;;) {
        waitForWork(extension_.running() ? Clock::now() + idleLook : extension_.nextStart());
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        supervise();
        servePresses();
        servePreview();
        reloadRound();
    }
}

void LiveDesktop::waitForWork(Clock::time_point due) {
    {
        const std::lock_guard lock(mutex_);
        // Due widgets count as work only while the extension runs; without that test the loop
        // would spin through the back-off. Presses and previews count either way, because without
        // an extension they can still be answered with a failure or a placeholder.
        if (stopping_ || !presses_.empty() || !previews_.empty() || (!dueWidgets_.empty() && extension_.running())) return;
    }
    // Rounded up, so that 0.4 ms left is a wait of 1 ms. Rounded down it would be 0, and the loop
    // would turn without pause until the start was due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    if (left <= 0) return;
    // Without a running extension the second descriptor is -1, and only the wake-up is polled.
    pollfd fds[2] = {{wake_.descriptor(), POLLIN, 0}, {extension_.exitDescriptor(), POLLIN, 0}};
    ::poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 24 * 3600 * 1000LL)));
    // Cleared before the queues are looked at. Callers queue their work before they signal, so
    // work whose signal is cleared here is found in the pass that follows, and a later signal ends
    // the next poll.
    wake_.clear();
}

bool LiveDesktop::stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
}

// A press is taken off the queue before it is sent, and from then on takeBack() no longer finds
// it, so its callback is called once. The request is made without mutex_, so that press() and the
// other callers do not wait for the extension. When one press ends the process, those behind it
// fail at once.
void LiveDesktop::servePresses() {
    for (;;) {
        Press press;
        {
            const std::lock_guard lock(mutex_);
            if (presses_.empty() || stopping_) return;
            press = std::move(presses_.front());
            presses_.pop_front();
        }
        if (const auto pressed = pressControl(press.kind); !pressed)
            press.done({PressResult::Outcome::failed, pressed.reason()});
        else
            press.done({PressResult::Outcome::pressed, {}});
    }
}

// The placement has an empty id, as a preview belongs to no placed widget.
toolkit::EnvironmentValues LiveDesktop::previewEnvironment(const std::string& kind, toolkit::WidgetFamily family, const PictureStyle& style) const {
    auto environment = environmentFor(Placement{{}, kind, family, {}}, style);
    environment.isPreview = true;
    return environment;
}

// An answer at hand (stopping, not offered, kept, or too many waiting) is given before this
// returns, on the caller's thread. Otherwise done waits in the queue and is called by the worker,
// or by stop().
void LiveDesktop::preview(const std::string& kind, toolkit::WidgetFamily family, const PictureStyle& style, PreviewDone done) {
    std::optional<Preview> now;
    {
        const std::lock_guard lock(mutex_);
        const PreviewKey key{kind, family, PictureCache::keyOf(style)};
        const bool offered = offered_ && std::any_of(offered_->begin(), offered_->end(), [&](const auto& member) {
            return member.kind == kind && std::find(member.families.begin(), member.families.end(), family) != member.families.end();
        });
        if (stopping_) {
            now = Preview{Preview::Outcome::stopping, {}, "the host is stopping"};
        } else if (!offered_) {
            now = Preview{Preview::Outcome::notOffered, {}, "the extension's widgets are not known yet"};
        } else if (!offered) {
            now = Preview{Preview::Outcome::notOffered, {}, "the extension offers no such widget in that family"};
        } else if (const auto kept = keptPreviews_.find(key); kept != keptPreviews_.end()) {
            now = Preview{Preview::Outcome::drawn, kept->second, {}};
        } else if (const auto waiting = std::find_if(previews_.begin(), previews_.end(), [&](const PreviewAsk& ask) { return ask.key == key; });
                   waiting != previews_.end()) {
            // A second ask for the same kind, family and style joins the first: one request
            // answers both, and the limit on waiting previews does not apply to it.
            waiting->done.push_back(std::move(done));
        } else if (previews_.size() >= maxWaitingPreviews) {
            now = Preview{Preview::Outcome::placeholder, {}, "too many previews are waiting"};
        } else {
            previews_.push_back(PreviewAsk{key, style, {}});
            previews_.back().done.push_back(std::move(done));
        }
    }
    if (!now) return wake_.signal();
    // Drawn after the lock is let go, so that a full queue does not hold up the worker for the
    // time of a drawing.
    if (now->outcome == Preview::Outcome::placeholder) now->png = pictures_.pictureOf(nullptr, previewEnvironment(kind, family, style), style.scale);
    done(*now);
}

void LiveDesktop::servePreview() {
    PreviewAsk ask;
    std::uint64_t epoch = 0;
    {
        const std::lock_guard lock(mutex_);
        if (previews_.empty() || stopping_) return;
        ask = std::move(previews_.front());
        previews_.pop_front();
        // The epoch is noted before the request and compared after it. Noted as 4 and found as 5,
        // it tells that a reload or a new extension came in between: the picture still goes to
        // those who asked, but is not kept.
        epoch = previewEpoch_;
    }
    const auto& [kind, family, key] = ask.key;
    const auto environment = previewEnvironment(kind, family, ask.style);
    const std::string what = widgetText(Placement{{}, kind, family, {}});
    std::string problem;
    std::shared_ptr<const toolkit::ResolvedView> view;
    if (!extension_.running()) {
        problem = "the extension is not running";
    } else if (const auto reply = extension_.ask(widgetkit::wire::EntriesRequest{widgetkit::wire::EntriesKind::snapshot, kind, environment}); !reply) {
        extensionFailed(reply.reason());
        problem = reply.reason();
    } else if (const auto* refusal = std::get_if<widgetkit::wire::Refusal>(&*reply)) {
        problem = "the extension refused the preview of " + what + ": " + refusal->error;
        // Logged once for a run of the extension, however many previews fail: supervise() clears
        // toldPreview_ after each start.
        if (!std::exchange(toldPreview_, true)) logEvent(problem + "; the gallery shows the placeholder look");
    } else if (auto read = firstEntryView(std::get<widgetkit::wire::EntriesReply>(*reply)); !read) {
        problem = "the preview of " + what + " cannot be read: " + read.reason();
        if (!std::exchange(toldPreview_, true)) logEvent(problem + "; the gallery shows the placeholder look");
    } else {
        view = std::move(*read);
    }
    const Preview answer{problem.empty() ? Preview::Outcome::drawn : Preview::Outcome::placeholder,
                         pictures_.pictureOf(view, environment, ask.style.scale), problem};
    {
        const std::lock_guard lock(mutex_);
        // Kept only while nothing it may read has changed since it was asked.
        if (view && epoch == previewEpoch_ && !answer.png.empty()) {
            // The picture kept longest goes first, whether or not it was asked for lately.
            if (keptPreviews_.size() >= maxKeptPreviews) {
                keptPreviews_.erase(keptOrder_.front());
                keptOrder_.pop_front();
            }
            // The key joins keptOrder_ only when the map took it, so that both hold the same keys
            // and the front of the order names a kept picture.
            if (keptPreviews_.emplace(ask.key, answer.png).second) keptOrder_.push_back(ask.key);
        }
    }
    for (auto& done : ask.done) done(answer);
}

// The caller holds mutex_. The epoch moves even when no picture matches, since one may be on its
// way from the extension, and it moves for every kind: a reload of one kind also keeps a preview
// of another, asked meanwhile, from being kept.
void LiveDesktop::forgetPreviews(const std::optional<std::string>& kind) {
    ++previewEpoch_;
    if (!kind) {
        keptPreviews_.clear();
        keptOrder_.clear();
        return;
    }
    std::erase_if(keptOrder_, [&](const PreviewKey& key) { return std::get<0>(key) == *kind; });
    std::erase_if(keptPreviews_, [&](const auto& kept) { return std::get<0>(kept.first) == *kind; });
}

void LiveDesktop::supervise() {
    if (extension_.running()) {
        if (const auto checked = extension_.check(); !checked) extensionFailed(checked.reason());
        return;
    }
    const auto started = extension_.startIfDue();
    if (!started) extensionFailed(started.reason());
    // Not due yet is no failure: run() sleeps until nextStart().
    if (!started || !*started) return;
    logEvent("started the extension (pid " + std::to_string(extension_.pid().value_or(0)) + ")");
    toldPreview_ = false;
    // A failed catalog has already dropped the process and shown the placeholders, so problem_
    // must not be cleared here.
    if (!loadCatalog()) return;
    const std::lock_guard lock(mutex_);
    problem_.clear();
    forgetPreviews(std::nullopt);
    changed();
    // A new extension may show anything: every widget is asked for again, before what was waiting.
    dropDue();
    // With the queue just emptied, noteRound() begins a new round named "start" instead of joining
    // an old one. No wake-up is needed, as run() goes on to reloadRound() in the same pass.
    queueReload(std::nullopt, "start");
}

// Called after the supervisor has dropped the process, since the wait it logs is read from the
// nextStart() that the drop has set. A wait already over is logged as 0 ms.
void LiveDesktop::extensionFailed(const std::string& reason) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(extension_.nextStart() - Clock::now());
    logEvent(reason + "; showing the placeholder look, starting the extension again in " +
             std::to_string(std::max<long long>(0, wait.count())) + " ms");
    showPlaceholders(reason);
}

// Widgets still due stay in the queue here; reloadRound() drops them while nothing runs, and a new
// start queues every widget afresh.
void LiveDesktop::showPlaceholders(const std::string& problem) {
    const std::lock_guard lock(mutex_);
    problem_ = problem;
    for (auto& widget : widgets_) {
        widget.views = placeholders(widget.placement);
        widget.problem = problem;
        widget.generation = generation_ + 1;
    }
    changed();
}

// Everything is read into locals first and put in place under one lock, so that callers see the
// old catalog or the new one and never a mixture. On failure the old one stays. It does not call
// changed() itself: supervise() does.
bool LiveDesktop::loadCatalog() {
    auto reply = extension_.ask(widgetkit::wire::CatalogRequest{options_.locale});
    if (!reply) {
        extensionFailed(reply.reason());
        return false;
    }
    if (const auto* refusal = std::get_if<widgetkit::wire::Refusal>(&*reply)) {
        // A refusal is a valid reply, so the supervisor keeps the process; it is given up here,
        // before extensionFailed() reads the next start.
        extension_.abandon();
        extensionFailed("the extension refused its catalog: " + refusal->error);
        return false;
    }
    const auto& catalog = std::get<widgetkit::wire::CatalogReply>(*reply);
    std::map<std::string, std::string> names;
    std::vector<widgetkit::wire::WidgetMember> offered;
    std::vector<Control> controls;
    for (const auto& member : catalog.members) {
        if (const auto* widget = std::get_if<widgetkit::wire::WidgetMember>(&member)) {
            if (widget->kind.empty()) continue;
            names[widget->kind] = widget->displayName;
            offered.push_back(*widget);
        } else {
            const auto& control = std::get<widgetkit::wire::ControlMember>(member);
            if (control.kind.empty()) continue;
            // The first 16 controls are kept in the catalog's order; each one after them is logged
            // and left out.
            if (controls.size() == maxControls) {
                logEvent("the extension offers more controls than the " + std::to_string(maxControls) + " shown; " +
                         control.kind + " is not shown");
                continue;
            }
            controls.push_back(Control{control.kind, control.label.title, control.displayName, control.label.image});
        }
    }

    const std::lock_guard lock(mutex_);
    const std::string& resources = catalog.resources;
    if (resources != resources_) {
        if (!resources.empty() && !pictures_.useResources(resources))
            logEvent("cannot read all of the extension's resources in " + resources);
        // Kept even when not all could be read, so that the same folder is neither read nor
        // complained of again at each start of the extension.
        resources_ = resources;
    }
    widgetNames_ = names;
    // A widget whose kind the new catalog lacks keeps the name it had.
    for (auto& widget : widgets_)
        if (const auto name = names.find(widget.placement.kind); name != names.end()) widget.name = name->second;
    controls_ = controls;
    offered_ = std::move(offered);
    // Lets a listener, which is told of every change alike, see whether the catalog was among
    // them.
    ++catalogReads_;
    return true;
}

// Asks for one style of one widget at a time, letting mutex_ go for each request. A widget stays
// at the front of dueWidgets_ until its last style is in. A round that stops early leaves the rest
// queued, and the next pass of run() takes it up or drops it.
void LiveDesktop::reloadRound() {
    std::string what;
    std::string why;
    {
        const std::lock_guard lock(mutex_);
        if (dueWidgets_.empty()) return;
        why = roundWhy_;
        what = roundEverything_ ? "every widget"
               : roundKinds_.size() == 1 ? *roundKinds_.begin()
                                         : std::to_string(roundKinds_.size()) + " kinds of widget";
        if (!extension_.running()) {
            dropDue();
            logEvent(why + " of " + what + ": the extension is not running; its next start loads every widget");
            return;
        }
    }
    const auto started = Clock::now();
    std::size_t reached = 0;
    for (;;) {
        // The next request: the first style due of the first widget due.
        std::string id;
        std::size_t style = 0;
        std::uint64_t since = 0;
        Placement placement;
        {
            const std::lock_guard lock(mutex_);
            if (dueWidgets_.empty()) break;
            // A round always asks at least once, so that every round moves on, however slow the extension.
            if (Clock::now() - started > options_.reloadRoundLimit) {
                logEvent(why + " of " + what + ": the round passed its " + std::to_string(options_.reloadRoundLimit.count()) +
                         " ms; " + std::to_string(dueWidgets_.size()) + (dueWidgets_.size() == 1 ? " widget waits" : " widgets wait") +
                         " for the next one, first");
                // The queue is not empty, so the next pass does not sleep: it looks after the
                // extension, the presses and a preview, then goes on with the same front widget
                // and the styles it still lacks.
                return;
            }
            id = dueWidgets_.front();
            // The widget exists and has a style due, because dueWidgets_ holds the ids of just
            // those widgets that have one. Every method that changes either side keeps this under
            // mutex_; without it the pointer could be null or the search for a style run past the
            // last.
            const auto& widget = *find(id);
            while (!widget.due.test(style)) ++style;
            // Copied with the placement, as both may change once the lock is let go.
            since = widget.dueSince;
            placement = widget.placement;
        }
        servePresses();  // presses go before the round's next request,
        servePreview();  // and one preview of the gallery
        if (!extension_.running()) return;  // a press or a preview stopped it; its next start loads every widget
        if (stopping()) return;
        const PictureStyle asked = PictureCache::styleAt(style);
        const auto reply = extension_.ask(
            widgetkit::wire::EntriesRequest{widgetkit::wire::EntriesKind::timeline, placement.kind, environmentFor(placement, asked)});
        if (!reply) {
            extensionFailed(reply.reason());
            return;
        }
        std::string problem;
        std::shared_ptr<const toolkit::ResolvedView> view;
        if (const auto* refusal = std::get_if<widgetkit::wire::Refusal>(&*reply)) {
            problem = "the extension refused the timeline of " + widgetText(placement) + ": " + refusal->error;
        } else if (auto read = firstEntryView(std::get<widgetkit::wire::EntriesReply>(*reply)); read) {
            view = std::move(*read);
        } else {
            problem = "the view of " + widgetText(placement) + " cannot be read: " + read.reason();
        }
        if (!problem.empty()) logEvent(problem + "; showing the placeholder look");

        const std::lock_guard lock(mutex_);
        PlacedWidget* found = find(id);
        if (found == nullptr || dueWidgets_.empty() || dueWidgets_.front() != id) continue;  // removed meanwhile
        auto& widget = *found;
        // If the request left with a count of 3 and a reload has made it 4, the answer may be
        // older than what the reload is for, and it is thrown away.
        if (widget.dueSince != since) continue;  // asked for again meanwhile: it starts over
        widget.fresh[style] = std::move(view);
        widget.due.reset(style);
        // One style the extension cannot give: the placeholder in every style, so that all show the same.
        if (!problem.empty()) widget.due.reset();
        // More styles are due: the widget is still at the front, so the next turn asks for its
        // next one, and what is shown stays as it was.
        if (widget.due.any()) continue;
        // Every style is in: they are shown together, so that whichever style a face shows, it shows the same entry.
        widget.views = problem.empty() ? std::move(widget.fresh) : placeholders(widget.placement);
        widget.fresh = {};
        widget.problem = problem;
        widget.generation = generation_ + 1;
        // Taken off before shareViews(), which removes the ids of the others it fills; one
        // changed() then shows them all together.
        dueWidgets_.pop_front();
        ++reached;
        shareViews(widget);
        changed();
    }
    logEvent(why + " of " + what + ": asked " + std::to_string(reached) + " widget" + (reached == 1 ? "" : "s") +
             " for timelines in " + std::to_string(millisecondsSince(started)) + " ms");
}

// A refusal leaves the process running and is only reported, while a failed request has ended it
// and turns the whole desktop to placeholders.
foundation::Result<void> LiveDesktop::pressControl(const std::string& kind) {
    const auto reply = extension_.ask(widgetkit::wire::PressRequest{kind});
    if (!reply) {
        extensionFailed(reply.reason());
        return foundation::Failure{"the control could not be pressed: " + reply.reason()};
    }
    if (const auto* refusal = std::get_if<widgetkit::wire::Refusal>(&*reply)) {
        const std::string reason = "the extension refused the press of " + kind + ": " + refusal->error;
        logEvent(reason);
        return foundation::Failure{reason};
    }
    logEvent("pressed " + kind + ": ran " + std::get<widgetkit::wire::IntentReply>(*reply).intent);
    return {};
}

// Previews are forgotten even when no such widget is placed, since the gallery may show one of
// that kind.
void LiveDesktop::reload(const std::optional<std::string>& kind) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        // What the gallery shows may read what the reload is for.
        forgetPreviews(kind);
        if (queueReload(kind, "reload") == 0) {
            logEvent("reload of " + kind.value_or("every widget") + ": no such widget is placed");
            return;
        }
    }
    wake_.signal();
}

// The caller holds mutex_ and wakes the worker where needed. Widgets are counted first so that a
// kind nobody placed starts no round, and noteRound() must run before the first queueWidget(), as
// it knows a new round by the empty queue.
std::size_t LiveDesktop::queueReload(const std::optional<std::string>& kind, const std::string& why) {
    const auto asked = [&](const PlacedWidget& widget) { return !kind || widget.placement.kind == *kind; };
    const auto marked = static_cast<std::size_t>(std::count_if(widgets_.begin(), widgets_.end(), asked));
    if (marked == 0) return 0;
    noteRound(kind, why);
    for (auto& widget : widgets_)
        if (asked(widget)) queueWidget(widget);
    return marked;
}

// Only the log line depends on this. Work that joins a waiting round keeps the first reason: a
// reload that comes while placed widgets wait is logged as "placing". Past the limit on kinds the
// number named stops growing, but the widgets are queued all the same.
void LiveDesktop::noteRound(const std::optional<std::string>& kind, const std::string& why) {
    if (dueWidgets_.empty()) {
        roundWhy_ = why;
        roundEverything_ = false;
        roundKinds_.clear();
    }
    if (!kind) roundEverything_ = true;
    else if (!roundEverything_ && roundKinds_.size() < maxWaitingKinds) roundKinds_.insert(*kind);
}

void LiveDesktop::queueWidget(PlacedWidget& widget) {
    // A widget already waiting keeps its turn and is asked afresh in every style.
    if (widget.due.none()) dueWidgets_.push_back(widget.placement.id);
    widget.due.set();
    widget.fresh = {};
    // Makes reloadRound() throw away an answer to a request that is already under way.
    ++widget.dueSince;
}

// The caller holds mutex_. What the widgets show is left as it is.
void LiveDesktop::dropDue() {
    for (const auto& id : dueWidgets_) {
        PlacedWidget& widget = *find(id);
        widget.due.reset();
        widget.fresh = {};
    }
    dueWidgets_.clear();
}

// The pointer leads into widgets_: use it under mutex_ and not after widgets_ has been replaced.
LiveDesktop::PlacedWidget* LiveDesktop::find(const std::string& id) {
    const auto found = std::find_if(widgets_.begin(), widgets_.end(), [&](const PlacedWidget& widget) { return widget.placement.id == id; });
    return found == widgets_.end() ? nullptr : &*found;
}

// Spares requests: with three widgets of the same kind and family due, one is asked for and the
// other two take its views, its problem and its generation. One that is not due keeps what it
// shows. The caller holds mutex_.
void LiveDesktop::shareViews(const PlacedWidget& from) {
    for (auto& widget : widgets_) {
        if (&widget == &from || widget.due.none() || widget.placement.kind != from.placement.kind || widget.placement.family != from.placement.family)
            continue;
        widget.views = from.views;
        widget.problem = from.problem;
        widget.generation = from.generation;
        widget.due.reset();
        widget.fresh = {};
        dueWidgets_.erase(std::find(dueWidgets_.begin(), dueWidgets_.end(), widget.placement.id));
    }
}

// Replaces the whole list, so a widget left out is removed. Ids are expected to differ, as find()
// gives the first widget that has one.
void LiveDesktop::setPlacements(std::vector<Placement> placements) {
    if (placements.size() > maxPlacedWidgets) {
        logEvent(std::to_string(placements.size()) + " widgets are placed; the " + std::to_string(placements.size() - maxPlacedWidgets) +
                 " after the first " + std::to_string(maxPlacedWidgets) + " are not shown");
        placements.resize(maxPlacedWidgets);
    }
    bool asked = false;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        // The same widget, moved or not, keeps what it shows; one new, or in another family, is made anew
        // (keeping its count of reloads, so that a request under way for what it was is not taken for it).
        std::vector<PlacedWidget> placed(placements.size());
        std::vector<std::size_t> made;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            PlacedWidget* kept = find(placements[i].id);
            if (kept != nullptr && kept->placement.kind == placements[i].kind && kept->placement.family == placements[i].family) {
                // The move takes along the views, the styles due and those already in, so a widget
                // that waits keeps its turn in the queue.
                placed[i] = std::move(*kept);
            } else {
                // With a request under way at count 3 for the small family, the resized widget
                // starts from 3 and queueWidget() makes it 4, so the small answer is not shown in
                // the new size. Starting from nothing, the counts could meet.
                if (kept != nullptr) placed[i].dueSince = kept->dueSince;
                made.push_back(i);
            }
            placed[i].placement = std::move(placements[i]);
        }
        widgets_ = std::move(placed);
        // Takes out the ids of widgets removed and of those made anew, whose styles are not due
        // yet; queueWidget() puts the latter back at the end.
        std::erase_if(dueWidgets_, [&](const std::string& id) {
            const PlacedWidget* widget = find(id);
            return widget == nullptr || widget->due.none();
        });
        for (const std::size_t i : made) {
            auto& widget = widgets_[i];
            const auto name = widgetNames_.find(widget.placement.kind);
            widget.name = name != widgetNames_.end() ? name->second : widget.placement.kind;
            // Another widget of its kind and family that has what it shows shows the same entry.
            const auto twin = std::find_if(widgets_.begin(), widgets_.end(), [&](const PlacedWidget& other) {
                // Widgets made in this same call have nothing due and no views until their turn
                // comes, which is why views[0] is tested as well.
                return &other != &widget && other.placement.kind == widget.placement.kind && other.placement.family == widget.placement.family &&
                       other.due.none() && other.views[0];
            });
            if (twin != widgets_.end()) {
                widget.views = twin->views;
                widget.problem = twin->problem;
                widget.generation = twin->generation;
                continue;
            }
            widget.views = placeholders(widget.placement);
            // An empty problem_ means that the extension runs and its catalog was read, so the
            // widget is just waiting for its answer.
            widget.problem = problem_.empty() ? "asking the extension" : problem_;
            widget.generation = generation_ + 1;
            noteRound(widget.placement.kind, "placing");
            queueWidget(widget);
            asked = true;
        }
        // Called even when widgets only moved or went away. Those kept hold on to their own
        // generation, so it shows that their views are the same.
        changed();
    }
    if (asked) wake_.signal();
}

// Nothing until a first catalog has been read; after that the last one read, also while the
// extension is down.
std::optional<std::vector<widgetkit::wire::WidgetMember>> LiveDesktop::offered() {
    const std::lock_guard lock(mutex_);
    return offered_;
}

std::uint64_t LiveDesktop::catalogReads() {
    const std::lock_guard lock(mutex_);
    return catalogReads_;
}

// Gives the ticket for takeBack(), or 0 when the press was refused, in which case done has already
// been called on this thread. An accepted press is answered later by the worker, takeBack() or
// stop(), whichever takes it from the queue.
std::uint64_t LiveDesktop::press(const std::string& controlKind, PressDone done) {
    using Outcome = PressResult::Outcome;
    std::optional<PressResult> refused;
    std::uint64_t ticket = 0;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            refused = PressResult{Outcome::failed, "the host is stopping"};
        } else if (std::none_of(controls_.begin(), controls_.end(), [&](const Control& c) { return c.kind == controlKind; })) {
            refused = PressResult{Outcome::unknownControl, "no such control"};
        } else if (presses_.size() >= maxWaitingPresses) {
            refused = PressResult{Outcome::failed, "too many presses are waiting; try again"};
        } else {
            ticket = ++lastTicket_;
            presses_.push_back(Press{ticket, controlKind, std::move(done)});
        }
    }
    if (refused) {
        done(*refused);
        return 0;
    }
    wake_.signal();
    return ticket;
}

void LiveDesktop::takeBack(std::uint64_t ticket) {
    std::optional<Press> press;
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.ticket == ticket; });
        if (found == presses_.end()) return;  // started (or answered) already
        press = std::move(*found);
        presses_.erase(found);
    }
    press->done({PressResult::Outcome::failed, "the control did not answer in time"});
}

// A second longer than a request may take: with a limit of 5 s this is 6 s, so a press sent at
// once hears from the worker before its caller gives up.
std::chrono::milliseconds LiveDesktop::pressWait() const { return options_.limits.requestTimeout + std::chrono::seconds(1); }

std::optional<std::string> LiveDesktop::controlImage(const std::string& controlKind) {
    std::filesystem::path path;
    {
        const std::lock_guard lock(mutex_);
        const auto control = std::find_if(controls_.begin(), controls_.end(), [&](const Control& c) { return c.kind == controlKind; });
        // Nothing for an unknown control, a name that is not plain, or a catalog without
        // resources. The path is made under the lock and the file read after it.
        if (control == controls_.end() || !isPlainImageName(control->image) || resources_.empty()) return std::nullopt;
        path = std::filesystem::path(resources_) / "Images" / (control->image + ".svg");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string svg;
    char buffer[8192];
    // The last block comes up short and makes read() fail, so the count is tested too: a file of
    // 10000 bytes comes as 8192 and then 1808, and a third read of 0 ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        svg.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so a huge file is given up about 8 KiB past the limit at most;
        // one of exactly the limit is still returned.
        if (svg.size() > maxImageLength) return std::nullopt;
    }
    return svg;
}

}  // namespace widgethost::serve
