// App intents: metadata defaults, the registry and the main-actor hop.

#include "support/TestWidgets.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace testwidgets;
using appintents::IntentModes;
using appintents::MainActor;

// PlainIntent stands for an intent that leaves the optional metadata to the defaults: it is
// discoverable and does not support the foreground mode. RefreshIntent answers the other way on
// both counts, so a default that ignored the intent's own values would fail here.
TEST(AppIntent, OptionalMetadataFallsBackToThePlatformDefaults) {
    EXPECT_TRUE(appintents::isDiscoverable<PlainIntent>());
    EXPECT_FALSE(appintents::isDiscoverable<RefreshIntent>());
    EXPECT_EQ(appintents::supportedModes<RefreshIntent>(), IntentModes::foreground());
    EXPECT_FALSE(appintents::supportedModes<PlainIntent>().contains(IntentModes::foreground()));
    // Static metadata is built once: every call returns the same value.
    EXPECT_EQ(&RefreshIntent::title(), &RefreshIntent::title());
}

TEST(IntentRegistry, FindsDescribesAndRunsIntentsByTypeName) {
    const auto registry = TestBundle::intents();
    const auto descriptions = registry.descriptions();
    ASSERT_EQ(descriptions.size(), 2u);
    EXPECT_EQ(descriptions[0].typeName, "RefreshIntent");
    EXPECT_EQ(descriptions[0].title.key, "Refresh");
    EXPECT_FALSE(descriptions[0].isDiscoverable);
    EXPECT_EQ(descriptions[1].typeName, "PlainIntent");
    EXPECT_TRUE(descriptions[1].isDiscoverable);

    // The counter may already stand above zero from other runs in this process, so the test checks
    // the difference and not the total.
    const int before = refreshCount();
    EXPECT_EQ(registry.run("RefreshIntent"), appintents::IntentResult::result());
    EXPECT_EQ(refreshCount(), before + 1);
    // These names are near misses: empty, wrong case and a trailing space. Lookup has to match the
    // whole name exactly, and a miss gives an empty result from run and a null pointer from find.
    for (const char* unknown : {"", "refreshintent", "RefreshIntent ", "Nope"}) {
        EXPECT_EQ(registry.run(unknown), std::nullopt) << unknown;
        EXPECT_EQ(registry.find(unknown), nullptr) << unknown;
    }
}

TEST(MainActor, RunsInlineOnTheMainThread) {
    ASSERT_TRUE(MainActor::isMainThread());
    int ran = 0;
    MainActor::run([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

TEST(MainActor, HopsFromAnotherThreadToTheMainThreadAndWaits) {
    // The flag is reached through a reference and keeps its value, so a true left by an earlier
    // run would hide a hop that did not happen.
    refreshRanOnMainThread() = false;
    std::atomic<bool> finished{false};
    bool bodyOnMain = false;
    // Both flags start at the opposite of the expected answer, so a worker that never assigns them
    // fails the test.
    bool callerOnMain = true;
    int value = 0;
    std::thread worker([&] {
        callerOnMain = MainActor::isMainThread();
        RefreshIntent{}.perform();
        value = MainActor::run([&] {
            bodyOnMain = MainActor::isMainThread();
            return 42;
        });
        finished = true;
    });
    // The main thread has to serve the queue before it joins. The worker waits inside
    // MainActor::run for this thread, so joining first would leave the two waiting for each other.
    MainActor::drainUntil([&] { return finished.load(); }, std::chrono::seconds(10));
    worker.join();
    EXPECT_FALSE(callerOnMain);
    EXPECT_TRUE(refreshRanOnMainThread());
    EXPECT_TRUE(bodyOnMain);
    EXPECT_EQ(value, 42);
}

TEST(MainActor, HandsWhatTheBodyThrowsBackToTheCaller) {
    std::atomic<bool> finished{false};
    bool caught = false;
    std::thread worker([&] {
        try {
            // A lambda that only throws would be deduced to return void; the explicit int sends
            // the exception through the form of run that hands back a value.
            MainActor::run([]() -> int { throw std::runtime_error("body failed"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        finished = true;
    });
    MainActor::drainUntil([&] { return finished.load(); }, std::chrono::seconds(10));
    worker.join();
    EXPECT_TRUE(caught);
}

TEST(MainActor, SerialisesWorkFromManyThreads) {
    constexpr int threads = 8;
    int counter = 0;  // touched only on the main thread
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // The increment takes no lock, so it relies on the bodies running one at a time. With
            // 8 threads of 50 calls a lost update would leave the counter below 400.
            for (int i = 0; i < 50; ++i) MainActor::run([&] { ++counter; });
            ++done;
        });
    MainActor::drainUntil([&] { return done.load() == threads; }, std::chrono::seconds(20));
    for (auto& w : workers) w.join();
    EXPECT_EQ(counter, threads * 50);
}
