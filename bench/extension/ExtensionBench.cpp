// Whole-process figures of the widget extension, each against a floor measured in the same run:
//   cold start: from the start of the process (foundation::Process) to the first timeline reply of
//               NeskMacWidgets, against the same to the output of a minimal process that opens the same
//               store, reads the same key and prints it;
//   warm round trip: one timeline request and its reply on a running extension, against the same store
//               read done in this process;
//   memory: the extension's resident memory (its process group's) while serving 10,000 requests (peak, and growth from the
//               first thousand to the end; flat means a ratio near 1).
//   extension_bench BIN_DIR

#include "Resources/Settings.hpp"
#include "WidgetHostSession.hpp"
#include "foundation/Process.hpp"
#include "foundation/UserDefaults.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts program, writes input to it, and gives the time until the first full line of its output.
double microsecondsToFirstLine(const std::string& program, const std::string& input) {
    foundation::Process::Options options;
    options.arguments = {program};
    options.input = foundation::Process::Stream::pipe();
    options.output = foundation::Process::Stream::pipe();
    std::string error;
    const auto started = Clock::now();
    auto process = foundation::Process::start(options, error);
    if (!process) return -1;
    // The request is far smaller than a pipe holds: it is taken whole at once.
    if (!input.empty() && foundation::writeWithoutSignal(process->input().get(), input.data(), input.size()) !=
                              static_cast<long>(input.size()))
        return -1;
    std::string output;
    char buffer[65536];
    while (output.find('\n') == std::string::npos) {
        pollfd readable{process->output().get(), POLLIN, 0};
        if (poll(&readable, 1, 10'000) <= 0) break;
        const ssize_t n = read(process->output().get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - started).count();
    process->input().reset();
    process->wait(Clock::now() + std::chrono::seconds(10));
    return output.find('\n') == std::string::npos ? -1 : elapsed;
}

constexpr const char* publishedSnapshot = R"({"date": 700000000, "count": 3, "rows": [
  {"id": "0b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Send invoice to Acme", "kind": "overdue", "meta": "Oct 13"},
  {"id": "1b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Call mom about Sunday lunch", "kind": "time", "meta": "18:00"},
  {"id": "2b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Pick up the parcel", "kind": "place", "meta": "Długa 12"}],
  "next": "Then Mom at 18:00"})";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: extension_bench BIN_DIR\n";
        return 1;
    }
    const std::filesystem::path bin = argv[1];
    const std::string extension = (bin / "NeskMacWidgets").string();
    const std::string floor = (bin / "extension_bench_floor").string();
    {
        auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
        if (!store) {
            std::cerr << "extension_bench: cannot open the store\n";
            return 1;
        }
        const std::string json = publishedSnapshot;
        store->set("nesk.widget.now", foundation::PropertyList::Data(json.begin(), json.end()));
    }
    const std::string timelineRequest =
        R"({"id": 1, "request": "timeline", "kind": "com.brolt.nesk.widget.now", "environment": {"family": "systemMedium"}})"
        "\n";

    // Cold start, interleaved so both see the same machine load.
    constexpr int coldRuns = 41;
    std::vector<double> cold, coldFloor;
    for (int i = 0; i < coldRuns; ++i) {
        coldFloor.push_back(microsecondsToFirstLine(floor, ""));
        cold.push_back(microsecondsToFirstLine(extension, timelineRequest));
    }
    if (std::find(cold.begin(), cold.end(), -1.0) != cold.end() || std::find(coldFloor.begin(), coldFloor.end(), -1.0) != coldFloor.end()) {
        std::cerr << "extension_bench: a process gave no output\n";
        return 1;
    }
    const double coldMedian = median(cold), coldFloorMedian = median(coldFloor);
    std::printf("cold start to first timeline reply: %.0f us; floor (open store, read key, print): %.0f us; ratio %.2f (aim <= 2)\n",
                coldMedian, coldFloorMedian, coldMedian / coldFloorMedian);

    // Warm round trips and memory on one running extension.
    widgethost::HostLimits limits;
    limits.requestTimeout = std::chrono::seconds(10);
    limits.memoryLimitBytes = 1u << 30;
    std::string error;
    auto session = widgethost::WidgetHostSession::start(extension, limits, {}, error);
    if (!session) {
        std::cerr << "extension_bench: " << error << "\n";
        return 1;
    }
    const std::vector<nlohmann::json> mix = {
        nlohmann::json::parse(timelineRequest),
        {{"request", "snapshot"}, {"kind", "com.brolt.nesk.widget.now"}, {"environment", {{"isPreview", true}}}},
        {{"request", "placeholder"}, {"kind", "com.brolt.nesk.widget.now"}, {"environment", {{"locale", "pl"}}}},
        {{"request", "timeline"}, {"kind", "com.brolt.nesk.widget.both"}, {"environment", {{"family", "systemMedium"}}}},
        {{"request", "catalog"}},
        {{"request", "intents"}},
        {{"request", "bogus"}},
    };
    constexpr int warmRuns = 2000;
    std::vector<double> warm, warmFloor;
    for (int i = 0; i < warmRuns; ++i) {
        const auto started = Clock::now();
        const auto outcome = session->request(mix[0]);
        warm.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
        if (outcome.failure != widgethost::RequestFailure::none || outcome.reply["ok"] != true) {
            std::cerr << "extension_bench: a timeline request failed\n";
            return 1;
        }
        const auto floorStarted = Clock::now();
        auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
        const auto blob = store ? store->data("nesk.widget.now") : std::nullopt;
        std::fprintf(stderr, "%s", blob ? "" : "extension_bench: no blob\n");
        warmFloor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - floorStarted).count());
    }
    const double warmMedian = median(warm), warmFloorMedian = median(warmFloor);
    std::printf("warm timeline round trip: %.0f us; floor (open store, read key, in process): %.0f us; ratio %.2f\n", warmMedian,
                warmFloorMedian, warmMedian / warmFloorMedian);

    constexpr int servedRequests = 10'000;
    std::size_t afterFirstThousand = 0, peak = 0;
    for (int i = 0; i < servedRequests; ++i) {
        const auto outcome = session->request(mix[static_cast<std::size_t>(i) % mix.size()]);
        if (outcome.failure != widgethost::RequestFailure::none) {
            std::cerr << "extension_bench: " << widgethost::describe(outcome.failure) << ": " << outcome.detail << "\n";
            return 1;
        }
        // A look at the group's memory scans /proc: every hundredth request (the session samples on its own too).
        if (i % 100 != 99) continue;
        if (const auto resident = session->residentBytes()) {
            peak = std::max(peak, *resident);
            if (i == 999) afterFirstThousand = *resident;
        }
    }
    const std::size_t last = session->residentBytes().value_or(0);
    peak = std::max(peak, session->peakResidentBytes());
    session->close();
    std::printf("resident memory serving %d requests: peak %.1f MB (aim < 10 MB); after 1,000 %.1f MB, at the end %.1f MB; growth ratio %.2f (flat: 1.00)\n",
                servedRequests, static_cast<double>(peak) / (1024 * 1024), static_cast<double>(afterFirstThousand) / (1024 * 1024),
                static_cast<double>(last) / (1024 * 1024),
                afterFirstThousand ? static_cast<double>(last) / static_cast<double>(afterFirstThousand) : 0.0);
    return 0;
}
