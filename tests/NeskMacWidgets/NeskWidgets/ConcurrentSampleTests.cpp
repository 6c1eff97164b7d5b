// Many threads asking for placeholders, previews and timelines at once all see one fully built sample.
// Labelled tsan: CI runs it under ThreadSanitizer.

#include "NeskWidgets/BuiltInSnapshots.hpp"
#include "NeskWidgets/NowProvider.hpp"
#include "TemporaryStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Until the joins this test asks for the sample only inside the threads, as an earlier call here
// could build it before they compete for it.
TEST(ConcurrentSample, EveryThreadSeesOneFullyBuiltSample) {
    TemporaryStore store;  // empty: previews fall back to the sample, timelines to the empty snapshot
    constexpr int threads = 8;
    constexpr int requestsPerThread = 40;
    // The threads spin on this flag until the whole pool exists, so their first requests overlap
    // instead of running one after another.
    std::atomic<bool> go{false};
    // A slot is written by one thread and read after the joins, and the vectors do not grow in
    // between, so they need no lock.
    std::vector<const nesk::NowSnapshot*> seen(threads * requestsPerThread, nullptr);
    std::vector<std::string> firstIDs(threads * requestsPerThread);
    std::vector<std::size_t> rowCounts(threads * requestsPerThread, 0);
    std::atomic<int> wrongTimelines{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < requestsPerThread; ++i) {
                // Slots do not overlap: thread 2 at i = 5 writes 2 * 40 + 5 = 85, and thread 3
                // starts at 120.
                const int slot = t * requestsPerThread + i;
                // Threads start on different requests: at i = 0 threads 0 to 7 take cases 0, 1, 2,
                // 0, 1, 2, 0, 1.
                switch ((t + i) % 3) {
                    case 0: {
                        const nesk::NowEntry entry = nesk::NowProvider{}.placeholder({});
                        firstIDs[slot] = entry.snapshot.rows.at(0).id.uuidString();
                        rowCounts[slot] = entry.snapshot.rows.size();
                        break;
                    }
                    case 1:
                        // The completion must run before getSnapshot returns, as it captures the
                        // local slot by reference.
                        nesk::NowProvider{}.getSnapshot({true, toolkit::WidgetFamily::systemSmall}, [&](nesk::NowEntry entry) {
                            firstIDs[slot] = entry.snapshot.rows.at(0).id.uuidString();
                            rowCounts[slot] = entry.snapshot.rows.size();
                        });
                        break;
                    default:
                        nesk::NowProvider{}.getTimeline({}, [&](widgetkit::Timeline<nesk::NowEntry> timeline) {
                            if (timeline.entries.size() != 1 || !timeline.entries[0].snapshot.rows.empty()) ++wrongTimelines;
                        });
                        break;
                }
                seen[slot] = &nesk::sampleSnapshot();
            }
        });
    go = true;
    for (auto& thread : pool) thread.join();

    const std::string expectedID = nesk::sampleSnapshot().rows.at(0).id.uuidString();
    for (std::size_t slot = 0; slot < seen.size(); ++slot) {
        EXPECT_EQ(seen[slot], &nesk::sampleSnapshot());
        // Timeline requests leave their slot empty, as the empty snapshot has no row to compare.
        if (!firstIDs[slot].empty()) {
            EXPECT_EQ(firstIDs[slot], expectedID);
            EXPECT_EQ(rowCounts[slot], 4u);
        }
    }
    EXPECT_EQ(wrongTimelines, 0);
}
