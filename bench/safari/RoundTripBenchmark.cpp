// What a native request costs, end to end through pipes, against the floor of `cat` echoing the same
// frame back (a process that does nothing but move the bytes):
//   serving: one long-running process, one request after another (a browser port kept open);
//   spawning: a new process per request, as the browser's one-off sendNativeMessage does.
// Prints the time per request of each and NeskSafari's ratio to the floor.
#include "foundation/Process.hpp"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

enum class Peer { cat, neskSafari };

const char* nameOf(Peer peer) { return peer == Peer::cat ? "cat" : "NeskSafari"; }

std::string frame(std::size_t bodyLength) {
    std::string body = R"({"t":")" + std::string(bodyLength > 8 ? bodyLength - 8 : 0, 'x') + R"("})";
    if (bodyLength <= 8) {
        body = "{}";
    }
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

// A running peer whose standard input and output are pipes held here, non-blocking on this side.
class PeerProcess {
public:
    explicit PeerProcess(Peer peer) {
        foundation::Process::Options options;
        if (peer == Peer::cat) options.arguments = {"/bin/cat"};
        else options.arguments = {NESK_SAFARI_PROGRAM, "chrome-extension://gfnceeeefdlnffldnglmfmkdemmhkcej/"};
        options.input = foundation::Process::Stream::pipe();
        options.output = foundation::Process::Stream::pipe();
        std::string error;
        auto process = foundation::Process::start(options, error);
        if (!process) {
            throw std::runtime_error(error);
        }
        process_.emplace(std::move(*process));
    }

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    ~PeerProcess() {
        process_->input().reset();
        process_->output().reset();
        process_->wait();
    }

    // Sends a frame and reads one framed reply, writing and reading together so that a peer echoing a
    // long frame never blocks on a full pipe. Returns the reply's body length.
    std::size_t roundTrip(const std::string& request, bool closeAfterSending) {
        std::size_t sent = 0;
        std::string reply;
        std::size_t wanted = sizeof(std::uint32_t);
        char chunk[65536];
        while (reply.size() < wanted) {
            const int toPeer = process_->input().get();
            const int fromPeer = process_->output().get();
            pollfd fds[2] = {{fromPeer, POLLIN, 0}, {sent < request.size() ? toPeer : -1, POLLOUT, 0}};
            if (poll(fds, 2, 10000) <= 0) {
                throw std::runtime_error("the peer stopped answering");
            }
            if (fds[1].revents != 0) {
                const long n = foundation::writeWithoutSignal(toPeer, request.data() + sent, request.size() - sent);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                    if (sent == request.size() && closeAfterSending) {
                        process_->input().reset();
                    }
                } else if (errno != EAGAIN && errno != EINTR) {
                    throw std::runtime_error("the peer closed its input");
                }
            }
            if (fds[0].revents != 0) {
                const ssize_t n = read(fromPeer, chunk, std::min(sizeof chunk, wanted - reply.size()));
                if (n > 0) {
                    reply.append(chunk, static_cast<std::size_t>(n));
                    if (reply.size() == sizeof(std::uint32_t)) {
                        std::uint32_t length = 0;
                        std::memcpy(&length, reply.data(), sizeof length);
                        wanted += length;
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    throw std::runtime_error("the peer ended without a whole reply");
                }
            }
        }
        return reply.size() - sizeof(std::uint32_t);
    }

private:
    std::optional<foundation::Process> process_;
};

void serving(benchmark::State& state, Peer peer) {
    const std::string request = frame(static_cast<std::size_t>(state.range(0)));
    PeerProcess process(peer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(process.roundTrip(request, false));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
}

void spawning(benchmark::State& state, Peer peer) {
    const std::string request = frame(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        PeerProcess process(peer);
        benchmark::DoNotOptimize(process.roundTrip(request, true));
    }
}

const std::vector<std::int64_t> sizes = {2, 4 << 10, 512 << 10};

// Collects the time per request of each run while printing as usual, then prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                times_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\n%-9s %-10s %14s %17s %8s\n", "mode", "message", "cat us/req", "NeskSafari us/req", "ratio");
        for (const char* mode : {"serving", "spawning"}) {
            for (const auto size : sizes) {
                const std::string args = std::to_string(size);
                const auto floor = times_.find(std::string(mode) + "/cat/" + args);
                const auto ours = times_.find(std::string(mode) + "/NeskSafari/" + args);
                if (floor == times_.end() || ours == times_.end()) {
                    continue;
                }
                std::printf("%-9s %-10s %14.2f %17.2f %8.2f\n", mode, (args + " B").c_str(), floor->second,
                            ours->second, ours->second / floor->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Peer peer : {Peer::cat, Peer::neskSafari}) {
        const std::string name = nameOf(peer);
        auto* serve = benchmark::RegisterBenchmark(("serving/" + name).c_str(), serving, peer);
        auto* spawn = benchmark::RegisterBenchmark(("spawning/" + name).c_str(), spawning, peer);
        for (const auto size : sizes) {
            serve->Arg(size);
            spawn->Arg(size);
        }
        serve->Unit(benchmark::kMicrosecond)->UseRealTime();
        spawn->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
