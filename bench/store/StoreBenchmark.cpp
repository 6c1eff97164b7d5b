// One use of the app-group store (open, read or write one 2 KB blob, close) against a floor measured in
// the same run: the same bytes read from, or atomically replaced in, a plain file (open, read or write +
// rename, close). The ratio is what the database, the schema check and the property-list form cost on
// top of touching the file at all.
//
//   bench_store [benchmark flags]     prints, at the end, store/file for reading and for writing (no aims)
//
// Ratios use CPU time: the machine is shared, and wall time swings with other people's builds.
#include "foundation/UserDefaults.hpp"

#include "RatioReporter.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr const char* suite = "group.org.example.bench";
constexpr const char* key = "bench.blob";

foundation::PropertyList::Data blob() {
    foundation::PropertyList::Data bytes(2048);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

std::filesystem::path plainFile() { return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "plain.bin"; }

void StoreRead(benchmark::State& state) {
    {
        auto store = foundation::UserDefaults::open(suite);
        if (!store || !store->set(key, blob())) state.SkipWithError("cannot write the store");
    }
    for (auto _ : state) {
        const auto opened = foundation::UserDefaults::open(suite);
        auto data = opened ? opened->data(key) : foundation::UserDefaults::Failure::missing;
        if (!data) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data);
    }
}

void FileRead(benchmark::State& state) {
    const auto bytes = blob();
    const int out = ::open(plainFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("cannot write");
    ::close(out);
    for (auto _ : state) {
        foundation::PropertyList::Data data(bytes.size());
        const int in = ::open(plainFile().c_str(), O_RDONLY);
        if (in < 0 || ::read(in, data.data(), data.size()) != static_cast<ssize_t>(data.size())) state.SkipWithError("read failed");
        ::close(in);
        benchmark::DoNotOptimize(data);
    }
}

void StoreWrite(benchmark::State& state) {
    const auto bytes = blob();
    for (auto _ : state) {
        auto store = foundation::UserDefaults::open(suite);
        if (!store || !store->set(key, bytes)) state.SkipWithError("write failed");
    }
}

void FileWrite(benchmark::State& state) {
    const auto bytes = blob();
    const auto target = plainFile();
    const auto temporary = target.string() + ".new";
    for (auto _ : state) {
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write failed");
        ::close(out);
        std::rename(temporary.c_str(), target.c_str());
    }
}

BENCHMARK(FileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(StoreRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(FileWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(StoreWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A private data folder, so the benchmark neither reads nor changes the machine's stores.
    char folder[] = "/tmp/store-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("bench_store: mkdtemp");
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);

    reporter.figure("store read, 2 KB", "StoreRead", "plain file read", "FileRead");
    reporter.figure("store write, 2 KB", "StoreWrite", "plain file replaced", "FileWrite");
    return reporter.exitCode();
}
