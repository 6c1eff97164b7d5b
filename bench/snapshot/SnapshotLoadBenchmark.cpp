// NowSnapshot::load() in this process against the C store read in this process (bench/floors: open the
// same SQLite file read-only, read the same row, close), for a typical four-row snapshot (aim) and a
// 10,000-row one (for information: decoding grows with the rows, the read hardly). Batches of each are
// timed alternately, A B A B ..., and each figure is the median of the pairwise ratios.
//
//   bench_snapshot_load
#include "snapshot/NowSnapshot.hpp"

#include "Resources/Settings.hpp"
#include "foundation/UserDefaults.hpp"

#include "RatioReporter.hpp"
#include "StoreReadFloor.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* snapshotKey = "nesk.widget.now";

std::string snapshotJSON(int rows) {
    static const char* kinds[] = {"overdue", "time", "place", "person", "none"};
    nesk::NowSnapshot snapshot{foundation::Date{740000000.5}, rows, {}, "2 more after these"};
    for (int i = 0; i < rows; ++i) {
        std::optional<std::string> meta;
        if (i % 5 != 4) meta = "Meta " + std::to_string(i);
        snapshot.rows.push_back({foundation::UUID::random(), "Row number " + std::to_string(i) + " with a title",
                                 meta, *nesk::kindFromRawValue(kinds[i % 5])});
    }
    return snapshot.encodeJSON();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_snapshot_load: %s\n", what);
    std::exit(2);
}

void publish(const std::string& json) {
    auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
    if (!store || !store->set(snapshotKey, foundation::PropertyList::Data(json.begin(), json.end()))) fail("cannot write the store");
}

template <class Body>
double microsecondsPerRun(int runs, Body&& body) {
    const auto started = Clock::now();
    for (int i = 0; i < runs; ++i) body();
    return std::chrono::duration<double, std::micro>(Clock::now() - started).count() / runs;
}

}  // namespace

int main() {
    // A private store, so the benchmark neither reads nor changes the machine's.
    char folder[] = "/tmp/nesk-bench-XXXXXX";
    if (!::mkdtemp(folder)) fail("cannot make a folder");
    ::setenv("XDG_DATA_HOME", folder, 1);
    char path[4096];
    if (store_path_floor(std::string(nesk::AppGroupIdentifier).c_str(), path, sizeof path) != 0) fail("the store's path is too long");
    static std::vector<unsigned char> blob(16 << 20);

    RatioReporter report;
    for (const auto& [rows, aim, batch] : {std::tuple{4, 1.5, 200}, std::tuple{10000, RatioReporter::noAim, 3}}) {
        publish(snapshotJSON(rows));
        const std::string figure = "NowSnapshot::load(), " + std::to_string(rows) + " rows";
        report.pairs(figure, "C store read", aim, 21, [&, batch = batch] {
            const double ours = microsecondsPerRun(batch, [] {
                if (!nesk::NowSnapshot::load()) fail("load() found nothing");
            });
            const double floor = microsecondsPerRun(batch, [&] {
                if (store_read_floor(path, snapshotKey, blob.data(), blob.size()) < 0) fail("the C read found nothing");
            });
            return RatioReporter::Pair{ours, floor};
        });
        // Where load() spends beyond the floor: reading through the store's own interface, before decoding.
        report.pairs("  of which the store read (UserDefaults)", "C store read", RatioReporter::noAim, 11, [&, batch = batch] {
            const double ours = microsecondsPerRun(batch, [] {
                const auto store = foundation::UserDefaults::openForReading(nesk::AppGroupIdentifier);
                if (!store || !store->data(snapshotKey)) fail("the store read found nothing");
            });
            const double floor = microsecondsPerRun(batch, [&] {
                if (store_read_floor(path, snapshotKey, blob.data(), blob.size()) < 0) fail("the C read found nothing");
            });
            return RatioReporter::Pair{ours, floor};
        });
        const auto stored = foundation::UserDefaults::openForReading(nesk::AppGroupIdentifier)->data(snapshotKey);
        report.pairs("  and decoding the JSON", "C store read", RatioReporter::noAim, 11, [&, batch = batch] {
            const double ours = microsecondsPerRun(batch, [&] {
                if (!nesk::NowSnapshot::decodeJSON(*stored)) fail("the JSON does not decode");
            });
            const double floor = microsecondsPerRun(batch, [&] {
                if (store_read_floor(path, snapshotKey, blob.data(), blob.size()) < 0) fail("the C read found nothing");
            });
            return RatioReporter::Pair{ours, floor};
        });
    }
    std::filesystem::remove_all(folder);
    return report.exitCode();
}
