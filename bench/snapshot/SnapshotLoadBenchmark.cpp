// NowSnapshot::load() against a floor measured in the same run, for a typical 4-row snapshot and a
// 10,000-row one. The floor is what no reader can avoid: open the store, read the same blob, and run
// the same JSON parser over it with a handler that builds nothing. load() adds building the record.
// A third figure, the parser building its document tree, shows what a DOM-based decoder would start from.
//
//   bench_snapshot_load [benchmark flags]     prints, at the end, load/floor for each size (aim: <= 1.3)
//
// Ratios use CPU time: the machine is shared, and wall time swings with other people's builds.
#include "snapshot/NowSnapshot.hpp"

#include "Resources/Settings.hpp"
#include "foundation/UserDefaults.hpp"

#include "RatioReporter.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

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

void publish(const std::string& json) {
    auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
    if (!store || !store->set(snapshotKey, foundation::PropertyList::Data(json.begin(), json.end()))) {
        std::fprintf(stderr, "bench_snapshot_load: cannot write the store under %s\n", std::getenv("XDG_DATA_HOME"));
        std::exit(1);
    }
}

std::optional<foundation::PropertyList::Data> readBlob() {
    const auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
    if (!store) return std::nullopt;
    return store->data(snapshotKey);
}

void Load(benchmark::State& state) {
    publish(snapshotJSON(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto snapshot = nesk::NowSnapshot::load();
        if (!snapshot) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(snapshot);
    }
}

void Floor(benchmark::State& state) {
    publish(snapshotJSON(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const auto blob = readBlob();
        const bool valid = blob && nlohmann::json::accept(blob->begin(), blob->end());
        if (!valid) state.SkipWithError("floor failed");
        benchmark::DoNotOptimize(valid);
    }
}

void DocumentTree(benchmark::State& state) {
    publish(snapshotJSON(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const auto blob = readBlob();
        auto document = nlohmann::json::parse(blob->begin(), blob->end(), nullptr, false);
        benchmark::DoNotOptimize(document);
    }
}

BENCHMARK(Floor)->Arg(4)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Load)->Arg(4)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DocumentTree)->Arg(4)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A private store, so the benchmark neither reads nor changes the machine's.
    char folder[] = "/tmp/nesk-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("bench_snapshot_load: mkdtemp");
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(folder);

    for (const std::string size : {"4", "10000"}) {
        const auto load = reporter.ratio("Load/" + size, "Floor/" + size);
        if (!load) continue;
        std::printf("ratio load/floor, %5s rows: %.2f (aim <= 1.30)", size.c_str(), *load);
        if (const auto tree = reporter.ratio("DocumentTree/" + size, "Floor/" + size)) std::printf("   document tree/floor: %.2f", *tree);
        std::printf("\n");
    }
    return 0;
}
