#include "DesktopKeeper.hpp"

#include "EventLog.hpp"

#include "foundation/AtomicFile.hpp"
#include "foundation/RegularFile.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>

namespace widgethost::serve {
namespace {

using desktop::Edit;
using desktop::Refusal;

// An edit that gives back nothing, as one that gives back an empty id.
Edit<std::string> withoutValue(const Edit<void>& edit) {
    if (!edit) return edit.failure();
    return std::string();
}

// How long the file must rest after a change before it is read: an editor writes in steps.
constexpr std::chrono::milliseconds settle{100};

}  // namespace

DesktopKeeper::DesktopKeeper(LiveDesktop& live, std::optional<desktop::DesktopFile> file, GMainContext* context)
    : live_(live), file_(std::move(file)), context_(context) {}

DesktopKeeper::~DesktopKeeper() {
    if (liveListener_ != 0) live_.stopListening(liveListener_);
    news_.reset();
    for (const unsigned source : {saving_, reading_})
        if (source != 0)
            if (GSource* found = g_main_context_find_source_by_id(context_, source)) g_source_destroy(found);
    if (monitor_) {
        g_file_monitor_cancel(monitor_);
        g_object_unref(monitor_);
    }
    // Edits still waiting for their write are written now, as the host goes.
    if (!waiting_.empty()) save();
}

void DesktopKeeper::start() {
    desktop::DesktopDocument document;
    if (file_) {
        foundation::removeLeftoverPartials(file_->path);
        if (auto read = file_->read(); read) {
            document = std::move(*read);
            if (auto text = foundation::readRegularFile(file_->path, desktop::DesktopDocument::maxTextLength)) written_ = std::move(*text);
        } else {
            // A slip in the file does not take the widgets off the desktop, nor is the file lost.
            logEvent(read.reason() + "; placing every widget in each of its families instead (the file is kept as " +
                     file_->path.filename().string() + ".rejected at the first edit)");
            rejected_ = true;
        }
    }
    model_ = desktop::DesktopModel(std::move(document));
    model_.listen([this](const desktop::DesktopChange&) { handOver(); });
    handOver();

    news_ = std::make_unique<LoopNews>(context_, [this] { catalogNews(); });
    liveListener_ = live_.listen([this] { news_->give(); });
    catalogNews();

    if (!file_) return;
    // The folder is made now, so that there is a folder to follow from the start.
    std::error_code status;
    std::filesystem::create_directories(file_->path.parent_path(), status);
    // The monitor tells the context that is the thread's default as it is made: the keeper's.
    if (context_) g_main_context_push_thread_default(context_);
    GFile* watched = g_file_new_for_path(file_->path.c_str());
    monitor_ = g_file_monitor_file(watched, G_FILE_MONITOR_NONE, nullptr, nullptr);
    g_object_unref(watched);
    if (context_) g_main_context_pop_thread_default(context_);
    if (!monitor_) {
        logEvent("cannot follow changes of " + file_->path.string() + ": edit it only while the host is stopped");
        return;
    }
    g_signal_connect(monitor_, "changed", G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
                         if (event != G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) static_cast<DesktopKeeper*>(data)->fileChanged();
                     }),
                     this);
}

void DesktopKeeper::catalogNews() {
    // Most news is of pictures: the catalog is looked at only when the extension has given it again.
    const auto read = live_.catalogReads();
    if (read == catalogSeen_) return;
    catalogSeen_ = read;
    auto offered = live_.offered();
    if (!offered || (model_.catalogKnown() && *offered == model_.catalog())) return;
    const bool first = !model_.catalogKnown();
    model_.setCatalog(std::move(*offered));
    handOver();
    if (first) {
        const auto shown = std::count_if(model_.widgets().begin(), model_.widgets().end(),
                                         [&](const desktop::WidgetInstance& widget) { return model_.available(widget); });
        logEvent("placed " + std::to_string(shown) + " widget" + (shown == 1 ? "" : "s"));
    }
}

void DesktopKeeper::handOver() {
    std::vector<Placement> shown;
    for (const auto& widget : model_.widgets()) {
        // Until the extension has said what it offers, every widget shows the placeholder look.
        if (!model_.catalogKnown() || model_.available(widget)) {
            shown.push_back(widget);
            toldUnavailable_.erase(widget.id);
        } else if (toldUnavailable_.insert(widget.id).second) {
            logEvent("the extension offers no widget " + widget.kind + " (" + std::string(toolkit::shortName(widget.family)) +
                     "): it is kept, not shown, until it does");
        }
    }
    live_.setPlacements(std::move(shown));
    tell();
}

void DesktopKeeper::tell() {
    for (const auto& [number, listener] : listeners_) listener();
}

std::size_t DesktopKeeper::listen(std::function<void()> listener) {
    listeners_.emplace(++lastListener_, std::move(listener));
    return lastListener_;
}

void DesktopKeeper::stopListening(std::size_t listener) { listeners_.erase(listener); }

void DesktopKeeper::setOutputs(std::vector<desktop::ArrangedOutput> outputs, std::optional<desktop::ArrangedSize> strip) {
    model_.setOutputs(std::move(outputs));
    model_.setReserved(strip);
}

void DesktopKeeper::add(const std::string& kind, toolkit::WidgetFamily family, const std::string& output,
                        const std::optional<desktop::Place>& place, Done done) {
    make([&] { return model_.add(kind, family, output, place); }, std::move(done));
}

void DesktopKeeper::remove(const std::string& id, Done done) {
    make([&] { return withoutValue(model_.remove(id)); }, std::move(done));
}

void DesktopKeeper::move(const std::string& id, const desktop::Place& place, Done done) {
    make([&] { return withoutValue(model_.move(id, place)); }, std::move(done));
}

void DesktopKeeper::resize(const std::string& id, toolkit::WidgetFamily family, Done done) {
    make([&] { return withoutValue(model_.resize(id, family)); }, std::move(done));
}

void DesktopKeeper::undo(Done done) {
    make([&] { return withoutValue(model_.undo()); }, std::move(done));
}

template <class Operation>
void DesktopKeeper::make(Operation operation, Done done) {
    // The desktop as the file holds it, taken at the first edit the next write is to hold.
    std::optional<desktop::DesktopModel::Checkpoint> before;
    if (file_ && !beforeSave_) before = model_.checkpoint();
    Edit<std::string> made = operation();
    if (made && before) beforeSave_ = std::move(before);
    edited(std::move(made), std::move(done));
}

void DesktopKeeper::edited(Edit<std::string> edit, Done done) {
    if (!edit) return done(edit.failure());
    if (!file_) return done(edit);
    waiting_.push_back(Waiting{std::move(done), std::move(*edit)});
    if (saving_ != 0) return;
    // The first edit after a rest is written at once, after what the loop has to show of it; those that
    // follow within saveEvery of a write wait for one more write together.
    const auto since = std::chrono::steady_clock::now() - lastWrite_;
    const auto wait = since >= saveEvery ? std::chrono::milliseconds(0) : std::chrono::ceil<std::chrono::milliseconds>(saveEvery - since);
    saving_ = later(wait, [](DesktopKeeper& keeper) {
        keeper.saving_ = 0;
        keeper.save();
    });
}

unsigned DesktopKeeper::later(std::chrono::milliseconds wait, void (*work)(DesktopKeeper&)) {
    // Below what the loop draws, so that a frame showing the change goes first.
    GSource* source = wait.count() == 0 ? g_idle_source_new() : g_timeout_source_new(static_cast<unsigned>(wait.count()));
    g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
    struct Later {
        DesktopKeeper* keeper;
        void (*work)(DesktopKeeper&);
    };
    g_source_set_callback(source, [](gpointer data) -> gboolean {
        const auto& later = *static_cast<Later*>(data);
        later.work(*later.keeper);
        return G_SOURCE_REMOVE;
    }, new Later{this, work}, [](gpointer data) { delete static_cast<Later*>(data); });
    const unsigned id = g_source_attach(source, context_);
    g_source_unref(source);
    return id;
}

void DesktopKeeper::save() {
    lastWrite_ = std::chrono::steady_clock::now();
    std::vector<Waiting> answered;
    std::swap(answered, waiting_);
    const auto document = model_.document();
    foundation::Result<void> written = {};
    if (rejected_) {
        // What the host could not use is kept for the person, beside the file the host writes now.
        std::error_code status;
        const auto kept = file_->path.string() + ".rejected";
        std::filesystem::rename(file_->path, kept, status);
        if (status && std::filesystem::exists(file_->path))
            written = foundation::Failure{"cannot keep the file it could not use as " + kept + ": " + status.message()};
        else
            logEvent("kept the desktop file the host could not use as " + kept);
    }
    if (written) written = file_->write(document);
    if (written) {
        rejected_ = false;
        written_ = document.text();
        beforeSave_.reset();
        for (auto& waiting : answered) waiting.done(waiting.value);
        return;
    }
    const std::string reason = "cannot save " + file_->path.string() + ": " + written.reason() + "; the edit is taken back";
    logEvent(reason);
    if (beforeSave_) model_.rollBack(std::move(*beforeSave_));
    beforeSave_.reset();
    for (auto& waiting : answered) waiting.done(Refusal{Refusal::Kind::notSaved, reason});
}

void DesktopKeeper::fileChanged() {
    if (reading_ != 0)
        if (GSource* found = g_main_context_find_source_by_id(context_, reading_)) g_source_destroy(found);
    reading_ = later(settle, [](DesktopKeeper& keeper) {
        keeper.reading_ = 0;
        keeper.readHandEdit();
    });
}

void DesktopKeeper::readHandEdit() {
    std::error_code status;
    if (!std::filesystem::exists(file_->path, status)) {
        if (!written_.empty()) logEvent(file_->path.string() + " is gone: the widgets stay as they are, and the next edit writes it again");
        written_.clear();
        return;
    }
    auto text = foundation::readRegularFile(file_->path, desktop::DesktopDocument::maxTextLength);
    if (!text) {
        logEvent("cannot read " + file_->path.string() + " as it changed: " + text.reason() + "; the widgets stay as they are");
        return;
    }
    if (*text == written_) return;  // the host's own write, or a change back to it
    written_ = *text;
    auto document = desktop::DesktopDocument::parse(*text);
    if (!document) {
        logEvent(file_->path.string() + " changed, but " + document.reason() + ": the widgets stay as they are; the file is kept as " +
                 file_->path.filename().string() + ".rejected on the next edit");
        rejected_ = true;
        return;
    }
    rejected_ = false;
    if (document->widgets == model_.document().widgets) return;
    logEvent("took in " + file_->path.string() + " as changed by hand (" +
             (document->widgets ? std::to_string(document->widgets->size()) + " widgets" : std::string("every widget")) + ")");
    model_.takeIn(std::move(*document));
}

}  // namespace widgethost::serve
