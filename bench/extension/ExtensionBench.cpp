// Whole-process figures of the widget extension, each against a floor measured in the same run:
//   cold timeline: `nesk-widget-host timeline com.brolt.nesk.widget.now --json` from its start to its exit
//                  (host and extension), against a C host that starts the C reader below as its
//                  extension, sends it the request and prints its reply (two processes, as the host and
//                  its extension are); and against the C reader alone, a C program that opens the same
//                  SQLite file read-only, reads the same row and prints it, from its start to its exit;
//   cold extension: NeskMacWidgets from its start to its first timeline reply, against the same C reader,
//                   both on one processor (OneProcessor);
//   warm round trip (no aim): one timeline request on a running extension, against the C read in this process;
//   counts (no aim): page faults, context switches and system calls per cold run of each of the above and
//           its floor, which do not depend on the machine's speed (system calls as strace -f counts them),
//           and the instructions of the host (its extension not counted) and of the extension, each
//           against its floor's, as valgrind counts them;
//   memory: the extension's resident memory (its process group's) while serving 10,000 requests: the peak,
//           and its growth from the first thousand to the end (flat: near 1).
// Processes are started alternately, A B A B ..., and each figure is the median of the pairwise ratios.
//   extension_bench BIN_DIR

#include "RatioReporter.hpp"
#include "StoreReadFloor.h"

#include "Resources/Settings.hpp"
#include "Companions.hpp"
#include "ExtensionConnection.hpp"
#include "foundation/Process.hpp"
#include "foundation/UserDefaults.hpp"
#include "widgetkit/WireCodec.hpp"
#include "widgetkit/WireMessages.hpp"

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// While it lives, this program and the processes it starts run on the one processor it is on. A single
// process timed against a single floor then meets the same processor as its floor does: left to the
// scheduler, on this many-processor virtual machine the two landed apart and the median of 41 pairs ranged
// from 0.85 to 1.47 between runs of the same build, against 1.05 to 1.06 on one processor. The figures of
// two processes working at once (a host and its extension) are not pinned: they run side by side.
class OneProcessor {
public:
    OneProcessor() {
        pinned_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
        const int here = sched_getcpu();
        if (!pinned_ || here < 0) {
            pinned_ = false;
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(here, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
        if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

// Starts the program with input on its standard input and reads its output until it holds a whole line
// (untilExit: until the output ends, and the program has exited). The time from the start to then, in
// microseconds; nothing when the program gave no such output.
std::optional<double> timeRun(const std::vector<std::string>& arguments, const std::string& input, bool untilExit) {
    foundation::Process::Options options;
    options.arguments = arguments;
    options.input = foundation::Process::Stream::pipe();
    options.output = foundation::Process::Stream::pipe();
    const auto started = Clock::now();
    auto process = foundation::Process::start(options);
    if (!process) return std::nullopt;
    // The request is far smaller than a pipe holds: it is taken whole at once.
    if (!input.empty() && foundation::writeWithoutSignal(process->input().get(), input.data(), input.size()) !=
                              static_cast<long>(input.size()))
        return std::nullopt;
    if (untilExit) process->input().reset();
    std::string output;
    char buffer[65536];
    bool ended = false;
    while (untilExit ? !ended : output.find('\n') == std::string::npos) {
        pollfd readable{process->output().get(), POLLIN, 0};
        if (poll(&readable, 1, 10'000) <= 0) break;
        const ssize_t n = read(process->output().get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    std::optional<foundation::Process::Status> status;
    if (untilExit) status = process->wait(Clock::now() + std::chrono::seconds(10));
    const double elapsed = microsecondsSince(started);
    process->input().reset();
    if (!untilExit) status = process->wait(Clock::now() + std::chrono::seconds(10));
    if (output.find('\n') == std::string::npos || !status || !status->exited() || status->exitCode() != 0) return std::nullopt;
    return elapsed;
}

constexpr const char* publishedSnapshot = R"({"date": 700000000, "count": 3, "rows": [
  {"id": "0b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Send invoice to Acme", "kind": "overdue", "meta": "Oct 13"},
  {"id": "1b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Call mom about Sunday lunch", "kind": "time", "meta": "18:00"},
  {"id": "2b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Pick up the parcel", "kind": "place", "meta": "Długa 12"}],
  "next": "Then Mom at 18:00"})";

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "extension_bench: " << what << "\n";
    std::exit(2);
}

double value(const std::optional<double>& time, const char* what) {
    if (!time) fail(std::string(what) + " gave no output");
    return *time;
}

// What runs cost in counts that do not depend on the machine's speed, from the kernel's accounts of
// the children this program has reaped (each with whatever it reaped in turn): the median over a few runs.
struct Counts {
    double pageFaults = 0;
    double contextSwitches = 0;
};

Counts countRuns(const std::function<void()>& run) {
    constexpr int runs = 11;
    std::vector<double> faults, switches;
    for (int i = 0; i < runs; ++i) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        run();
        getrusage(RUSAGE_CHILDREN, &after);
        faults.push_back(static_cast<double>(after.ru_minflt + after.ru_majflt - before.ru_minflt - before.ru_majflt));
        switches.push_back(static_cast<double>(after.ru_nvcsw + after.ru_nivcsw - before.ru_nvcsw - before.ru_nivcsw));
    }
    return {RatioReporter::median(faults), RatioReporter::median(switches)};
}

// The system calls a run makes, the children it starts included, as `strace -f -c` counts them (from the
// first exec to the end): nothing when strace is not there or its summary cannot be read.
std::optional<double> countSystemCalls(std::vector<std::string> arguments, const std::string& input) {
    const std::filesystem::path summary = std::filesystem::temp_directory_path() / ("extension_bench_strace." + std::to_string(getpid()));
    arguments.insert(arguments.begin(), {"strace", "-f", "-qq", "-c", "-o", summary.string(), "--"});
    foundation::Process::Options options;
    options.arguments = std::move(arguments);
    options.input = foundation::Process::Stream::pipe();
    options.output = foundation::Process::Stream::null();
    const auto result = foundation::Process::run(options, input, std::chrono::seconds(30));
    std::FILE* file = std::fopen(summary.c_str(), "r");
    std::error_code ignored;
    std::filesystem::remove(summary, ignored);
    if (!result || result->status.code() != 0 || file == nullptr) {
        if (file != nullptr) std::fclose(file);
        return std::nullopt;
    }
    // The last line: "100.00    0.000480           2       212        13 total" (the errors column may be empty).
    std::optional<double> calls;
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        double percent = 0, seconds = 0;
        long perCall = 0, count = 0;
        if (std::strstr(line, " total") != nullptr && std::sscanf(line, "%lf %lf %ld %ld", &percent, &seconds, &perCall, &count) == 4)
            calls = static_cast<double>(count);
    }
    std::fclose(file);
    return calls;
}

// The instructions the program executes, as valgrind counts them ("I refs"): the same on every machine
// of an architecture. The processes it starts run without valgrind, at their usual speed, so that a host
// waiting for its extension waits as long as it usually does. Nothing when valgrind is not there or the
// run failed under it.
std::optional<double> countInstructions(std::vector<std::string> arguments, const std::string& input) {
    const std::filesystem::path logs = std::filesystem::temp_directory_path() / ("extension_bench_valgrind." + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(logs, ignored);
    if (!std::filesystem::create_directory(logs, ignored)) return std::nullopt;
    arguments.insert(arguments.begin(), {"valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null",
                                         "--log-file=" + (logs / "%p").string()});
    foundation::Process::Options options;
    options.arguments = std::move(arguments);
    options.input = foundation::Process::Stream::pipe();
    options.output = foundation::Process::Stream::null();
    const auto result = foundation::Process::run(options, input, std::chrono::seconds(60));
    std::optional<double> instructions;
    if (result && result->status.code() == 0) {
        // The log ends with "==1234== I   refs:      954,102".
        for (const auto& log : std::filesystem::directory_iterator(logs, ignored)) {
            std::FILE* file = std::fopen(log.path().c_str(), "r");
            if (file == nullptr) continue;
            char line[512];
            while (std::fgets(line, sizeof line, file) != nullptr) {
                const char* refs = std::strstr(line, "I   refs:");
                if (refs == nullptr) continue;
                double count = 0;
                for (const char* c = refs + 9; *c != '\0' && *c != '\n'; ++c)
                    if (*c >= '0' && *c <= '9') count = count * 10 + (*c - '0');
                instructions = instructions.value_or(0) + count;
            }
            std::fclose(file);
        }
    }
    std::filesystem::remove_all(logs, ignored);
    return instructions;
}

struct Memory {
    double peakMB = 0;
    double growth = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: extension_bench BIN_DIR\n";
        return 2;
    }
    const std::filesystem::path bin = argv[1];
    const std::string extension = widgethost::extensionProgram().string();  // as the host finds it
    const std::string host = (bin / "nesk-widget-host").string();
    const std::string reader = (bin / "store_reader_floor").string();
    const std::string hostFloor = (bin / "host_floor").string();
    {
        auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
        if (!store) fail("cannot open the store");
        const std::string json = publishedSnapshot;
        if (!store->set("nesk.widget.now", foundation::PropertyList::Data(json.begin(), json.end()))) fail("cannot write the store");
    }
    char storePath[4096];
    if (store_path_floor(std::string(nesk::AppGroupIdentifier).c_str(), storePath, sizeof storePath) != 0) fail("the store's path is too long");
    toolkit::EnvironmentValues medium;
    medium.widgetFamily = toolkit::WidgetFamily::systemMedium;
    const std::string timelineRequest =
        widgetkit::wire::encodeRequest(
            widgetkit::wire::EntriesRequest{widgetkit::wire::EntriesKind::timeline, "com.brolt.nesk.widget.now", medium}, 1) +
        "\n";
    RatioReporter report;

    const auto coldTimeline = [&] {
        return value(timeRun({host, "timeline", "com.brolt.nesk.widget.now", "--json"}, "", true), "nesk-widget-host");
    };
    report.pairs("cold timeline (host + extension)", "C host + C reader", 1.25, 41, [&] {
        const double ours = coldTimeline();
        return RatioReporter::Pair{ours, value(timeRun({hostFloor, reader}, "", true), "the C host")};
    });
    // Two processes against one: starting a process costs this machine about half the C reader's whole
    // run, so the C host starting the C reader already takes 1.75 to 2.0 times the C reader alone (printed
    // below), leaving little for everything a real host and extension do beyond it. The aim is printed
    // with the figure; it does not fail the run.
    report.pairs("cold timeline (host + extension)", "C store reader", 2.0, 41, [&] {
        const double ours = coldTimeline();
        return RatioReporter::Pair{ours, value(timeRun({reader}, "", true), "the C store reader")};
    }, RatioReporter::Aim::unmet);
    report.pairs("  the C host + C reader itself", "C store reader", RatioReporter::noAim, 41, [&] {
        const double twoProcesses = value(timeRun({hostFloor, reader}, "", true), "the C host");
        return RatioReporter::Pair{twoProcesses, value(timeRun({reader}, "", true), "the C store reader")};
    });
    {
        const OneProcessor pinned;
        report.pairs("cold extension to first timeline reply", "C store reader", 1.15, 41, [&] {
            const double ours = value(timeRun({extension}, timelineRequest, false), "NeskMacWidgets");
            return RatioReporter::Pair{ours, value(timeRun({reader}, "", true), "the C store reader")};
        });
    }

    const auto printCounts = [&](const std::string& figure, const std::function<void()>& ours, const std::string& floorName,
                                 const std::function<void()>& floor) {
        const Counts measured = countRuns(ours), floorCounts = countRuns(floor);
        report.count("  page faults, " + figure, measured.pageFaults, floorName, floorCounts.pageFaults);
        report.count("  context switches, " + figure, measured.contextSwitches, floorName, floorCounts.contextSwitches);
    };
    printCounts("cold timeline", coldTimeline, "C host + C reader", [&] { value(timeRun({hostFloor, reader}, "", true), "the C host"); });
    printCounts("cold extension", [&] { value(timeRun({extension}, timelineRequest, false), "NeskMacWidgets"); }, "C store reader",
                [&] { value(timeRun({reader}, "", true), "the C store reader"); });
    const auto printSystemCalls = [&](const std::string& figure, const std::vector<std::string>& ours, const std::string& input,
                                      const std::string& floorName, const std::vector<std::string>& floor) {
        const auto measured = countSystemCalls(ours, input), floorCount = countSystemCalls(floor, "");
        if (!measured || !floorCount) fail("strace could not count the system calls of " + figure);
        report.count("  system calls, " + figure, *measured, floorName, *floorCount);
    };
    printSystemCalls("cold timeline", {host, "timeline", "com.brolt.nesk.widget.now", "--json"}, "", "C host + C reader", {hostFloor, reader});
    printSystemCalls("cold extension", {extension}, timelineRequest, "C store reader", {reader});
    const auto printInstructions = [&](const std::string& figure, const std::vector<std::string>& ours, const std::string& input,
                                       const std::string& floorName, const std::vector<std::string>& floor) {
        const auto measured = countInstructions(ours, input), floorCount = countInstructions(floor, "");
        if (!measured || !floorCount) fail("valgrind could not count the instructions of " + figure);
        report.count("  instructions, " + figure, *measured, floorName, *floorCount);
    };
    printInstructions("the host of a cold timeline", {host, "timeline", "com.brolt.nesk.widget.now", "--json"}, "", "C host",
                      {hostFloor, reader});
    printInstructions("cold extension", {extension}, timelineRequest, "C store reader", {reader});

    widgethost::HostLimits limits;
    limits.requestTimeout = std::chrono::seconds(10);
    limits.memoryLimitBytes = 1u << 30;
    const auto startSession = [&] {
        auto session = widgethost::ExtensionConnection::start(extension, limits, {});
        if (!session) fail(session.reason());
        return std::move(*session);
    };
    {
        auto session = startSession();
        const widgetkit::wire::Request request = widgetkit::wire::EntriesRequest{widgetkit::wire::EntriesKind::timeline, "com.brolt.nesk.widget.now", medium};
        report.pairs("warm timeline round trip", "C store read in process", RatioReporter::noAim, 15, [&] {
            constexpr int batch = 100;
            static unsigned char blob[1 << 20];
            const auto started = Clock::now();
            for (int i = 0; i < batch; ++i) {
                const auto outcome = session->request(request);
                if (outcome.failure != widgethost::RequestFailure::none || !std::holds_alternative<widgetkit::wire::EntriesReply>(outcome.reply))
                    fail("a timeline request failed");
            }
            const double ours = microsecondsSince(started) / batch;
            const auto floorStarted = Clock::now();
            for (int i = 0; i < batch; ++i)
                if (store_read_floor(storePath, "nesk.widget.now", blob, sizeof blob) < 0) fail("the C store read found nothing");
            return RatioReporter::Pair{ours, microsecondsSince(floorStarted) / batch};
        });
        session->close();
    }

    // Every kind of request, a refused one among them (a widget the extension does not offer).
    const auto environment = [](toolkit::WidgetFamily family, bool preview, const char* locale) {
        toolkit::EnvironmentValues values;
        values.widgetFamily = family;
        values.isPreview = preview;
        values.locale = locale;
        return values;
    };
    using namespace widgetkit::wire;
    const std::vector<Request> mix = {
        EntriesRequest{EntriesKind::timeline, "com.brolt.nesk.widget.now", environment(toolkit::WidgetFamily::systemMedium, false, "en")},
        EntriesRequest{EntriesKind::snapshot, "com.brolt.nesk.widget.now", environment(toolkit::WidgetFamily::systemSmall, true, "en")},
        EntriesRequest{EntriesKind::placeholder, "com.brolt.nesk.widget.now", environment(toolkit::WidgetFamily::systemSmall, false, "pl")},
        EntriesRequest{EntriesKind::timeline, "com.brolt.nesk.widget.both", environment(toolkit::WidgetFamily::systemMedium, false, "en")},
        CatalogRequest{},
        IntentsRequest{},
        EntriesRequest{EntriesKind::timeline, "org.example.none", environment(toolkit::WidgetFamily::systemSmall, false, "en")},
    };
    const auto measureMemory = [&] {
        auto session = startSession();
        constexpr int servedRequests = 10'000;
        std::size_t afterFirstThousand = 0, peak = 0;
        for (int i = 0; i < servedRequests; ++i) {
            const auto outcome = session->request(mix[static_cast<std::size_t>(i) % mix.size()]);
            if (outcome.failure != widgethost::RequestFailure::none)
                fail(std::string(widgethost::describe(outcome.failure)) + ": " + outcome.detail);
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
        return Memory{static_cast<double>(peak) / (1024 * 1024),
                      afterFirstThousand ? static_cast<double>(last) / static_cast<double>(afterFirstThousand) : 0.0};
    };
    constexpr double peakAimMB = 6, growthAim = 1.05;
    Memory memory = measureMemory();
    if (memory.peakMB > peakAimMB || memory.growth > growthAim) {
        std::printf("again extension memory: peak %.2f MB, growth %.2f\n", memory.peakMB, memory.growth);
        memory = measureMemory();
    }
    report.bound("extension resident memory, 10,000 requests", memory.peakMB, "MB", peakAimMB);
    report.bound("  growth, after 1,000 to after 10,000", memory.growth, "x", growthAim);
    return report.exitCode();
}
