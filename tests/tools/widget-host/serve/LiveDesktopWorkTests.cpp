// The live desktop's work against an extension that answers as asked (the stub extension, steady): work
// that cannot pile up whatever is asked of the host or offered by the extension, and a log that text from
// outside cannot forge or fill.
#include "DesktopKeeper.hpp"
#include "EventLog.hpp"
#include "LineBudget.hpp"
#include "LiveDesktop.hpp"

#include "support/LoopThread.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using widgethost::serve::LiveDesktop;
using Clock = std::chrono::steady_clock;

// A live desktop on the steady stub, which notes every request it gets in a file of this test's own.
class LiveDesktopWork : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("live-work-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        requests_ = folder_ / "requests";
        ::setenv("STUB_MODE", "steady", 1);
        ::setenv("STUB_REQUESTS_FILE", requests_.c_str(), 1);
    }
    void TearDown() override {
        loop_.quit();
        keeper_.reset();
        if (desktop_) desktop_->stop();
        for (const char* name : {"STUB_MODE", "STUB_REQUESTS_FILE", "STUB_DELAY_MS", "STUB_WIDGETS"}) ::unsetenv(name);
        std::filesystem::remove_all(folder_);
    }

    void start(std::chrono::milliseconds roundLimit = 10s) {
        LiveDesktop::Options options;
        options.reloadRoundLimit = roundLimit;
        options.limits.requestTimeout = 5s;
        options.limits.memoryLimitBytes = std::size_t{1} << 30;
        desktop_ = LiveDesktop::make(options, widgethost::serve::extensionLauncher(STUB_EXTENSION, options.limits, ""));
        ASSERT_TRUE(desktop_);
        // A desktop kept in no file: every widget the extension offers, in each of its families.
        keeper_ = std::make_unique<widgethost::serve::DesktopKeeper>(*desktop_, std::nullopt, loop_.context());
        keeper_->start();
        loop_.run();
        desktop_->start();
    }

    // The requests of a type the stub has had.
    int requests(const std::string& type) const {
        std::ifstream in(requests_);
        int count = 0;
        for (std::string line; std::getline(in, line);) count += line == type;
        return count;
    }
    int timelines() const { return requests("timeline"); }

    // Presses a control; how it went, once the desktop has said.
    std::future<LiveDesktop::PressResult> press(const std::string& kind, std::uint64_t* ticket = nullptr) {
        auto answer = std::make_shared<std::promise<LiveDesktop::PressResult>>();
        const auto taken = desktop_->press(kind, [answer](const LiveDesktop::PressResult& result) { answer->set_value(result); });
        if (ticket) *ticket = taken;
        return answer->get_future();
    }
    // Waits until the stub has had at least count timeline requests and then none for a while.
    int settledTimelines(int atLeast) const {
        const auto deadline = Clock::now() + 30s;
        int seen = timelines();
        auto still = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            const int now = timelines();
            if (now != seen) {
                seen = now;
                still = Clock::now();
            } else if (seen >= atLeast && Clock::now() - still > 500ms) {
                break;
            }
        }
        return seen;
    }
    widgethost::serve::ShownDesktop desktop() { return desktop_->shown(widgethost::serve::PictureStyle{}); }

    std::filesystem::path folder_;
    std::filesystem::path requests_;
    LoopThread loop_;
    std::unique_ptr<LiveDesktop> desktop_;
    std::unique_ptr<widgethost::serve::DesktopKeeper> keeper_;
};

TEST_F(LiveDesktopWork, AReloadFloodCoalescesAndAPressDuringItIsAnsweredAtOnce) {
    ::setenv("STUB_DELAY_MS", "20", 1);
    start();
    // Two widgets (small and large), each asked in six styles.
    const int startRound = settledTimelines(12);
    ASSERT_EQ(startRound, 12);

    for (int i = 0; i < 10'000; ++i) desktop_->reload(std::string("stub.widget"));
    auto pressed = press("stub.control");
    ASSERT_EQ(pressed.wait_for(1s), std::future_status::ready) << "the press waited behind the reloads";
    const auto result = pressed.get();
    EXPECT_EQ(result.outcome, LiveDesktop::PressResult::Outcome::pressed) << result.reason;

    // The round under way when the flood came, and one more for every reload that waited meanwhile.
    const int flood = settledTimelines(startRound + 12) - startRound;
    EXPECT_GE(flood, 12);
    EXPECT_LE(flood, 24);
}

// A press its caller has given up on is refused then, and never runs later.
TEST_F(LiveDesktopWork, APressTakenBackBeforeItStartsNeverRuns) {
    ::setenv("STUB_DELAY_MS", "1500", 1);
    start();
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline && timelines() == 0) std::this_thread::sleep_for(20ms);
    ASSERT_GT(timelines(), 0);

    std::uint64_t ticket = 0;
    auto pressed = press("stub.control", &ticket);
    ASSERT_NE(ticket, 0u);
    desktop_->takeBack(ticket);
    ASSERT_EQ(pressed.wait_for(0s), std::future_status::ready);
    const auto result = pressed.get();
    EXPECT_EQ(result.outcome, LiveDesktop::PressResult::Outcome::failed);
    EXPECT_EQ(result.reason, "the control did not answer in time");

    // Two more of the slow requests: the worker has passed the point where it would have pressed.
    const int seen = timelines();
    while (Clock::now() < deadline + 10s && timelines() < seen + 2) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(requests("press"), 0);
}

// Rounds of 300 ms against an extension answering in 100 ms: a widget's six styles take two rounds, and
// each round goes on where the last stopped, so every widget is reached, once, and then nothing is asked.
TEST_F(LiveDesktopWork, ASlowExtensionStillReachesEveryWidgetRoundAfterRound) {
    ::setenv("STUB_DELAY_MS", "100", 1);
    ::setenv("STUB_WIDGETS", "3", 1);
    start(300ms);
    // Three kinds in two families each, six styles each.
    EXPECT_EQ(settledTimelines(36), 36);
    const auto widgets = desktop().widgets;
    ASSERT_EQ(widgets.size(), 6u);
    for (const auto& widget : widgets) EXPECT_GT(widget.generation, 0u) << widget.id;

    // A reload of one kind while another's waits: both reached, each once more.
    desktop_->reload(std::string("stub.widget.0"));
    desktop_->reload(std::string("stub.widget.2"));
    EXPECT_EQ(settledTimelines(36 + 24), 36 + 24);
}

TEST_F(LiveDesktopWork, AnExtensionOfferingThousandsOfWidgetsHasABoundedNumberPlaced) {
    ::setenv("STUB_WIDGETS", "5000", 1);
    start();
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline && desktop().widgets.empty()) std::this_thread::sleep_for(50ms);
    // 5,000 kinds in two families each are offered; 64 are placed and asked for.
    EXPECT_EQ(desktop().widgets.size(), 64u);
    EXPECT_EQ(settledTimelines(64 * 6), 64 * 6);
}

// What a preview's ask was answered with, once each.
struct PreviewAnswers {
    std::mutex mutex;
    std::vector<LiveDesktop::Preview> answers;
    LiveDesktop::PreviewDone taker() {
        return [this](const LiveDesktop::Preview& preview) {
            const std::lock_guard lock(mutex);
            answers.push_back(preview);
        };
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return answers.size();
    }
    bool waitFor(std::size_t count, std::chrono::seconds limit = 30s) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && this->count() < count) std::this_thread::sleep_for(10ms);
        return this->count() == count;
    }
};

// Twenty previews asked while a reload round of 120 requests is due: sixteen (or seventeen, should the
// worker take one while they are being asked) wait, each asked between two of the round's requests, and
// those beyond are answered at once with the placeholder look.
TEST_F(LiveDesktopWork, PreviewsWaitInABoundedQueueAndNeverHoldUpAReloadRound) {
    ::setenv("STUB_DELAY_MS", "30", 1);
    ::setenv("STUB_WIDGETS", "10", 1);
    start();
    ASSERT_EQ(settledTimelines(120), 120);  // ten kinds in two families, six styles each

    desktop_->reload(std::nullopt);
    PreviewAnswers answers;
    const widgethost::serve::PictureStyle style;
    for (int kind = 0; kind < 10; ++kind)
        for (const auto family : {toolkit::WidgetFamily::systemSmall, toolkit::WidgetFamily::systemLarge})
            desktop_->preview("stub.widget." + std::to_string(kind), family, style, answers.taker());
    ASSERT_TRUE(answers.waitFor(20));
    EXPECT_EQ(settledTimelines(240), 240);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(answers.count(), 20u) << "a preview was answered twice";
    const int asked = requests("snapshot");
    EXPECT_GE(asked, 16);
    EXPECT_LE(asked, 17);

    int drawn = 0, tooMany = 0;
    for (const auto& answer : answers.answers) {
        EXPECT_EQ(answer.png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        drawn += answer.outcome == LiveDesktop::Preview::Outcome::drawn;
        tooMany += answer.outcome == LiveDesktop::Preview::Outcome::placeholder && answer.reason == "too many previews are waiting";
    }
    EXPECT_EQ(drawn, asked);
    EXPECT_EQ(tooMany, 20 - asked);

    // In the stub's order of requests, while the round had timelines to ask, never more than the one
    // preview the worker takes before a round and the one before each of its requests came together.
    std::ifstream in(requests_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto lastTimeline = std::find(lines.rbegin(), lines.rend(), "timeline").base();
    int run = 0, longest = 0;
    for (auto it = lines.begin(); it != lastTimeline; ++it) {
        run = *it == "snapshot" ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 2);
    // And each was asked while the round went on, not after it.
    EXPECT_EQ(std::count(lines.begin(), lastTimeline, "snapshot"), asked);
}

// The children of this process: the stub extension is the only one.
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid = 0; in >> pid;) found.push_back(pid);
    }
    return found;
}

// A preview kept is drawn again, without asking, until its kind is reloaded or the extension starts again.
TEST_F(LiveDesktopWork, APreviewIsKeptUntilItsKindIsReloadedOrTheExtensionStartsAgain) {
    start();
    ASSERT_EQ(settledTimelines(12), 12);
    const widgethost::serve::PictureStyle dark{toolkit::ColorScheme::dark, toolkit::WidgetRenderingMode::vibrant, 2};
    const auto ask = [&] {
        PreviewAnswers answers;
        desktop_->preview("stub.widget", toolkit::WidgetFamily::systemSmall, dark, answers.taker());
        EXPECT_TRUE(answers.waitFor(1));
        return answers.answers.empty() ? LiveDesktop::Preview{} : answers.answers.front();
    };
    const auto first = ask();
    EXPECT_EQ(first.outcome, LiveDesktop::Preview::Outcome::drawn) << first.reason;
    EXPECT_EQ(ask().png, first.png);
    EXPECT_EQ(requests("snapshot"), 1);

    desktop_->reload(std::string("stub.widget.other"));  // not placed: nothing of stub.widget changes
    ask();
    EXPECT_EQ(requests("snapshot"), 1);
    desktop_->reload(std::string("stub.widget"));
    ask();
    EXPECT_EQ(requests("snapshot"), 2);

    ASSERT_EQ(settledTimelines(24), 24);  // the reload's round is over
    const auto running = children();
    ASSERT_EQ(running.size(), 1u);
    ::kill(running.front(), SIGKILL);
    // Started again, the extension is asked for every widget (12) and then for the preview.
    ASSERT_EQ(settledTimelines(24 + 12), 36);
    EXPECT_EQ(ask().outcome, LiveDesktop::Preview::Outcome::drawn);
    EXPECT_EQ(requests("snapshot"), 3);

    // A kind or family the extension does not offer is answered at once, and never asked.
    PreviewAnswers refused;
    desktop_->preview("stub.widget", toolkit::WidgetFamily::systemMedium, dark, refused.taker());
    desktop_->preview("org.example.none", toolkit::WidgetFamily::systemSmall, dark, refused.taker());
    ASSERT_EQ(refused.count(), 2u);
    for (const auto& answer : refused.answers) EXPECT_EQ(answer.outcome, LiveDesktop::Preview::Outcome::notOffered);
    EXPECT_EQ(requests("snapshot"), 3);
}

TEST(EventLog, TextFromOutsideCanNeitherForgeALineNorReachTheTerminalNorFillTheLog) {
    const struct {
        const char* what;
        std::string message;
        std::string logged;
    } cases[] = {
        {"plain text", "reload of com.example.clock", "reload of com.example.clock"},
        {"a forged line", "kind\nnesk-widget-host: 12:00:00.000 pressed", "kind\\x0anesk-widget-host: 12:00:00.000 pressed"},
        {"a carriage return", "a\rb", "a\\x0db"},
        {"a terminal's escape sequence", "\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"a backslash, so that escapes are never ambiguous", "a\\x0a", "a\\\\x0a"},
        {"UTF-8 text", "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xf0\x9f\xa6\x8a", "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xf0\x9f\xa6\x8a"},
        {"a C1 control (CSI)", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
        {"the line separator", "a\xe2\x80\xa8" "b", "a\\xe2\\x80\\xa8b"},
        {"bytes that are not UTF-8", "\xff\xc0\xaf\xed\xa0\x80", "\\xff\\xc0\\xaf\\xed\\xa0\\x80"},
        {"a sequence cut short", "a\xe2\x82", "a\\xe2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(widgethost::serve::loggedText(c.message), c.logged) << c.what;

    const std::string logged = widgethost::serve::loggedText(std::string(1'000'000, 'k'));
    EXPECT_EQ(logged, std::string(widgethost::serve::maxLoggedMessage, 'k') + " [cut]");
}

}  // namespace

// A flood of events writes its burst, then a line a second, each saying how many were not written.
TEST(LineBudget, AFloodWritesItsBurstThenALineASecondAndCountsTheRest) {
    widgethost::serve::LineBudget budget(200, 1s);
    const auto start = widgethost::serve::LineBudget::Clock::now();
    int written = 0;
    for (int i = 0; i < 10'000; ++i) written += budget.take(start).write;
    EXPECT_EQ(written, 200);

    const struct {
        std::chrono::milliseconds at;
        bool write;
        std::size_t droppedBefore;
    } steps[] = {
        {500ms, false, 0},   // half a step: nothing yet
        {1000ms, true, 9801},  // one step: one line, with the count of the 9,800 + 1 not written...
        {1200ms, false, 0},
        {2000ms, true, 1},     // ...and of the one since
        {2000ms, false, 0},
        {3999ms, true, 1},     // a step and most of another: one line, the part counting towards the next
        {4000ms, true, 0},
    };
    for (const auto& step : steps) {
        const auto admitted = budget.take(start + step.at);
        EXPECT_EQ(admitted.write, step.write) << step.at.count();
        if (step.write) {
            EXPECT_EQ(admitted.droppedBefore, step.droppedBefore) << step.at.count();
        }
    }
    // A long quiet gives the whole burst back, never more.
    written = 0;
    for (int i = 0; i < 300; ++i) written += budget.take(start + 1h).write;
    EXPECT_EQ(written, 200);
}
