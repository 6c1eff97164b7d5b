// The desktop kept with its file, against the steady stub extension: a burst of edits is written together,
// each edit is answered once the file holds it, and a change of the file by hand is taken in.
#include "DesktopKeeper.hpp"
#include "LiveDesktop.hpp"

#include "support/LoopThread.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using widgethost::desktop::Anchor;
using widgethost::desktop::Place;
using widgethost::serve::DesktopKeeper;
using widgethost::serve::LiveDesktop;

// A file that is missing or can't be opened reads as an empty string, not as an error.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs work on the loop's thread and waits for it.
template <class Work>
void onLoop(LoopThread& loop, Work work) {
    std::promise<void> done;
    // The struct carries two pointers into this stack frame, which stay good because the function
    // doesn't return until done is set.
    struct Call {
        Work* work;
        std::promise<void>* done;
    } call{&work, &done};
    // GLib takes a plain function pointer, so the lambda can't capture anything and the work
    // travels through the data argument.
    g_main_context_invoke(loop.context(), [](gpointer data) -> gboolean {
        auto& given = *static_cast<Call*>(data);
        (*given.work)();
        // Set only after the work has run, and the last use of given: once the waiting thread
        // wakes, the frame it points into may be gone.
        given.done->set_value();
        // Removing the source makes the work run once; kept, it would be called again with a
        // pointer to a frame that has ended.
        return G_SOURCE_REMOVE;
    }, &call);
    done.get_future().wait();
}

TEST(DesktopKeeper, WritesABurstOfEditsTogetherAnswersEachOnceTheFileHoldsItAndTakesInAHandEdit) {
    // The process id keeps test runs going on at the same time in separate folders; remove_all
    // clears what an earlier process with the same id may have left.
    const auto folder = std::filesystem::temp_directory_path() / ("desktop-keeper-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / "desktop.json";
    ::setenv("STUB_MODE", "steady", 1);
    LiveDesktop::Options options;
    options.limits.requestTimeout = 5s;
    options.limits.memoryLimitBytes = std::size_t{1} << 30;
    auto live = LiveDesktop::make(options, widgethost::serve::extensionLauncher(STUB_EXTENSION, options.limits, ""));
    ASSERT_TRUE(live);
    LoopThread loop;
    auto keeper = std::make_unique<DesktopKeeper>(*live, widgethost::desktop::DesktopFile{file}, loop.context());
    // From here until loop.quit() the test reaches the keeper only through onLoop, so its calls
    // never overlap with other work on that loop.
    keeper->start();
    loop.run();
    live->start();
    // Ready once the extension's widgets are known.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // A plain bool is enough: the wait inside onLoop orders the write on the loop's thread before
    // the read here.
    bool known = false;
    while (!known && std::chrono::steady_clock::now() < deadline) {
        onLoop(loop, [&] { known = keeper->model().catalogKnown(); });
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(known);

    std::string id;
    std::promise<void> added;
    onLoop(loop, [&] {
        keeper->add("stub.widget", toolkit::WidgetFamily::systemSmall, "", Place{"", Anchor::topLeft, 16, 16},
                    [&](const widgethost::desktop::Edit<std::string>& edit) {
                        // A failed ASSERT leaves only this callback, so added stays unset and the
                        // wait below fails too, after its 10 seconds.
                        ASSERT_TRUE(edit) << edit.reason();
                        id = *edit;
                        added.set_value();
                    });
    });
    ASSERT_EQ(added.get_future().wait_for(10s), std::future_status::ready);

    // Each write renames a new file into the folder.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watched only after the add was answered, so the write that stored the new widget isn't
    // counted among those of the moves.
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO), 0);
    // Twenty moves at once: one write, and each move answered once the file holds it.
    int answered = 0;
    std::promise<void> allAnswered;
    // All twenty moves are made in one call on the loop, which can't dispatch anything else
    // between them.
    onLoop(loop, [&] {
        for (int x = 1; x <= 20; ++x)
            keeper->move(id, Place{"", Anchor::topLeft, 16.0 + x, 16}, [&, x](const widgethost::desktop::Edit<std::string>& edit) {
                EXPECT_TRUE(edit) << edit.reason();
                const auto stored = nlohmann::json::parse(readText(file), nullptr, false);
                // Starts below every expected value (the lowest is 17), so a widget absent from
                // the file fails the check.
                double storedX = 0;
                for (const auto& widget : stored["widgets"])
                    if (widget["id"] == id) storedX = widget["x"].get<double>();
                // At least, not equal: when one write holds the whole burst, move 1 already finds
                // 36 where it asks for 17.
                EXPECT_GE(storedX, 16.0 + x) << "move " << x << " was answered before the file held it";
                if (++answered == 20) allAnswered.set_value();
            });
    });
    ASSERT_EQ(allAnswered.get_future().wait_for(10s), std::future_status::ready);
    int writes = 0;
    char events[4096];
    // The descriptor doesn't block, so read gives -1 once the queue is empty and the loop ends.
    // One read can return several events, each as long as its header plus the len bytes of its
    // name, which is how far at advances.
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            if (std::string(reinterpret_cast<inotify_event*>(at)->name) == "desktop.json") ++writes;
    ::close(watch);
    EXPECT_EQ(writes, 1);

    // The file changed by hand is taken in, on the keeper's loop.
    std::ofstream(file) << R"({"version": 2, "widgets": [{"id": ")" + id + R"(", "kind": "stub.widget", "family": "small", "anchor": "bottom", "x": 0, "y": 40}]})";
    bool takenIn = false;
    for (const auto until = std::chrono::steady_clock::now() + 10s; !takenIn && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(20ms);
        onLoop(loop, [&] {
            const auto* widget = keeper->model().widget(id);
            // The widget was added at topLeft, so bottom under the same id can only have come from
            // the file. The pointer is used only inside this call, while the loop can't change the
            // model.
            takenIn = keeper->model().widgets().size() == 1 && widget != nullptr && widget->place.anchor == Anchor::bottom;
        });
    }
    EXPECT_TRUE(takenIn);

    // The loop ends first so that nothing runs on it while the keeper is destroyed; the keeper,
    // built on *live, goes before live is stopped.
    loop.quit();
    keeper.reset();
    live->stop();
    ::unsetenv("STUB_MODE");
    std::filesystem::remove_all(folder);
}

}  // namespace
