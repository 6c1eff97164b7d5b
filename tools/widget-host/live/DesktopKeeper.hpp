#pragma once

#include "LiveDesktop.hpp"
#include "LoopNews.hpp"

#include "DesktopFile.hpp"
#include "DesktopModel.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

typedef struct _GFileMonitor GFileMonitor;
typedef struct _GMainContext GMainContext;

namespace widgethost::serve {

// The person's desktop as the live host keeps it: the desktop model, whose edits every face makes here,
// the file it is kept in, and the live desktop, which is handed every arrangement the model comes to.
//
// An edit is saved before it is answered: desktop.json is written whole (DesktopFile), once for the edits
// that come within saveEvery of a write. When it cannot be written (a full disk, a folder that cannot be
// written), every edit waiting for that write is taken back and refused with the reason: the file and the
// desktop stay as they were. Nothing is written but for an edit: not at start, not when outputs come and go.
//
// A change of the file by hand while the host runs is taken in as an edit (and can be undone). A file the
// host cannot use is said in the log and left alone, the desktop shown as it was; the next edit keeps it
// beside the new one, as desktop.json.rejected, before writing. Everything here runs on one loop's thread.
class DesktopKeeper {
public:
    static constexpr std::chrono::milliseconds saveEvery{200};

    // How an edit went, once it is saved (or at once, when it is refused or there is no file): the new
    // widget's id for an add, empty for the other edits.
    using Done = std::function<void(const desktop::Edit<std::string>&)>;

    // file: nothing when there is none to keep the desktop in (no HOME); context: nothing for the default.
    DesktopKeeper(LiveDesktop& live, std::optional<desktop::DesktopFile> file, GMainContext* context = nullptr);
    ~DesktopKeeper();

    // Reads the file (one that cannot be used is said, and every widget shown), removes what a write cut
    // short left beside it, hands the live desktop its widgets and starts to follow the file and the
    // extension's catalog.
    void start();

    const desktop::DesktopModel& model() const { return model_; }
    // The rendering desktop.json asks for, as read at start.
    toolkit::WidgetRenderingMode rendering() const { return model_.rendering(); }

    void add(const std::string& kind, toolkit::WidgetFamily family, const std::string& output, const std::optional<desktop::Place>& place,
             Done done);
    void remove(const std::string& id, Done done);
    void move(const std::string& id, const desktop::Place& place, Done done);
    void resize(const std::string& id, toolkit::WidgetFamily family, Done done);
    void undo(Done done);

    // The outputs as the desktop surface has them now, and the controls' strip.
    void setOutputs(std::vector<desktop::ArrangedOutput> outputs, std::optional<desktop::ArrangedSize> strip);

    // listener is called, on the loop's thread, after every change of the widgets placed or of what the
    // extension offers. The number given back ends it.
    std::size_t listen(std::function<void()> listener);
    void stopListening(std::size_t listener);

    DesktopKeeper(const DesktopKeeper&) = delete;
    DesktopKeeper& operator=(const DesktopKeeper&) = delete;

private:
    struct Waiting {
        Done done;
        std::string value;
    };
    // Makes the edit operation gives back, then saves it, answering done.
    template <class Operation>
    void make(Operation operation, Done done);
    void edited(desktop::Edit<std::string> edit, Done done);
    void save();
    void handOver();
    void tell();
    void catalogNews();
    void fileChanged();
    // Runs work on the loop after wait (at once when 0), below what the loop draws; the source's id.
    unsigned later(std::chrono::milliseconds wait, void (*work)(DesktopKeeper&));
    void readHandEdit();

    LiveDesktop& live_;
    std::optional<desktop::DesktopFile> file_;
    GMainContext* context_;
    desktop::DesktopModel model_;
    std::unique_ptr<LoopNews> news_;  // of the live desktop's changes
    std::size_t liveListener_ = 0;
    std::uint64_t catalogSeen_ = 0;  // the live desktop's catalogReads() when the catalog was last looked at
    std::map<std::size_t, std::function<void()>> listeners_;
    std::size_t lastListener_ = 0;

    std::optional<desktop::DesktopModel::Checkpoint> beforeSave_;  // the desktop before the edits waiting
    std::vector<Waiting> waiting_;                                  // for the next write
    unsigned saving_ = 0;                                           // the source that writes
    std::chrono::steady_clock::time_point lastWrite_{};
    std::string written_;    // the text last written, or read: a change of the file to it is the host's own
    bool rejected_ = false;  // the file holds what the host could not use: kept beside on the next write
    GFileMonitor* monitor_ = nullptr;
    unsigned reading_ = 0;  // the source that reads the file once it has settled
    std::set<std::string> toldUnavailable_;
};

}  // namespace widgethost::serve
