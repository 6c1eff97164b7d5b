// What a native request costs, end to end through pipes, against the floor of `cat` echoing the same
// frame back (a process that does nothing but move the bytes):
//   serving: one long-running process, one request after another (a browser port kept open);
//   spawning: a new process per request, as the browser's one-off sendNativeMessage does.
// Prints the time per request of each and NeskSafari's ratio to the floor.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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
class Process {
public:
    explicit Process(Peer peer) {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = peer == Peer::cat ? "/bin/cat" : NESK_SAFARI_PROGRAM;
        std::string origin = "chrome-extension://gfnceeeefdlnffldnglmfmkdemmhkcej/";
        char* argv[] = {program.data(), peer == Peer::cat ? nullptr : origin.data(), nullptr};
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toPeer_ = in[1];
        fromPeer_ = out[0];
        if (failed != 0) {
            throw std::runtime_error("cannot start " + program);
        }
        fcntl(toPeer_, F_SETFL, O_NONBLOCK);
        fcntl(fromPeer_, F_SETFL, O_NONBLOCK);
    }

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    ~Process() {
        closeInput();
        close(fromPeer_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    // Sends a frame and reads one framed reply, writing and reading together so that a peer echoing a
    // long frame never blocks on a full pipe. Returns the reply's body length.
    std::size_t roundTrip(const std::string& request, bool closeAfterSending) {
        std::size_t sent = 0;
        std::string reply;
        std::size_t wanted = sizeof(std::uint32_t);
        char chunk[65536];
        while (reply.size() < wanted) {
            pollfd fds[2] = {{fromPeer_, POLLIN, 0}, {sent < request.size() ? toPeer_ : -1, POLLOUT, 0}};
            if (poll(fds, 2, 10000) <= 0) {
                throw std::runtime_error("the peer stopped answering");
            }
            if (fds[1].revents != 0) {
                const ssize_t n = write(toPeer_, request.data() + sent, request.size() - sent);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                    if (sent == request.size() && closeAfterSending) {
                        closeInput();
                    }
                } else if (errno != EAGAIN && errno != EINTR) {
                    throw std::runtime_error("the peer closed its input");
                }
            }
            if (fds[0].revents != 0) {
                const ssize_t n = read(fromPeer_, chunk, std::min(sizeof chunk, wanted - reply.size()));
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
    void closeInput() {
        if (toPeer_ >= 0) {
            close(toPeer_);
            toPeer_ = -1;
        }
    }

    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
};

void serving(benchmark::State& state, Peer peer) {
    const std::string request = frame(static_cast<std::size_t>(state.range(0)));
    Process process(peer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(process.roundTrip(request, false));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
}

void spawning(benchmark::State& state, Peer peer) {
    const std::string request = frame(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Process process(peer);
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
    signal(SIGPIPE, SIG_IGN);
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
