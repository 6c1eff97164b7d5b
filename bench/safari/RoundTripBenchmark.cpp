// What a native request costs, end to end through pipes, against a C host (bench/floors) that reads each
// frame whole and answers the frame []:
//   one message per process: a new process per request, as the browser's one-off sendNativeMessage
//               starts it (2 B and 4 KiB: aims);
//   serving (no aim): one long-running process, one request after another (a browser port kept open).
// Runs are timed alternately, A B A B ..., and each figure is the median of the pairwise ratios.
//   bench_safari_roundtrip [NESK_SAFARI]     (another build's NeskSafari, to compare builds)
#include "RatioReporter.hpp"

#include "foundation/Process.hpp"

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

enum class Peer { cHost, neskSafari };

std::string neskSafariProgram = NESK_SAFARI_PROGRAM;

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
        if (peer == Peer::cHost) options.arguments = {NATIVE_MESSAGING_FLOOR_PROGRAM};
        else options.arguments = {neskSafariProgram, "chrome-extension://gfnceeeefdlnffldnglmfmkdemmhkcej/"};
        options.input = foundation::Process::Stream::pipe();
        options.output = foundation::Process::Stream::pipe();
        auto process = foundation::Process::start(options);
        if (!process) {
            throw std::runtime_error(process.reason());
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

using Clock = std::chrono::steady_clock;

// One message in a fresh process: start, send, read the reply, and wait for the process to end.
double oneMessagePerProcess(Peer peer, const std::string& request) {
    const auto started = Clock::now();
    {
        PeerProcess process(peer);
        if (process.roundTrip(request, true) != 2) throw std::runtime_error("the reply is not []");
    }
    return microsecondsSince(started);
}

// The time per message of `count` messages on one running process (started before timing).
double serving(Peer peer, const std::string& request, int count) {
    PeerProcess process(peer);
    const auto started = Clock::now();
    for (int i = 0; i < count; ++i)
        if (process.roundTrip(request, false) != 2) throw std::runtime_error("the reply is not []");
    return microsecondsSince(started) / count;
}

std::string sizeName(std::size_t bytes) { return bytes >= 1024 ? std::to_string(bytes / 1024) + " KiB" : std::to_string(bytes) + " B"; }

}  // namespace

int main(int argc, char** argv) try {
    if (argc > 1) neskSafariProgram = argv[1];
    RatioReporter report;
    for (const std::size_t size : {std::size_t{2}, std::size_t{4} << 10}) {
        const std::string request = frame(size);
        report.pairs("NeskSafari, one message per process, " + sizeName(size), "C host", 1.3, 41, [&] {
            const double ours = oneMessagePerProcess(Peer::neskSafari, request);
            return RatioReporter::Pair{ours, oneMessagePerProcess(Peer::cHost, request)};
        });
    }
    for (const std::size_t size : {std::size_t{2}, std::size_t{4} << 10, std::size_t{512} << 10}) {
        const std::string request = frame(size);
        report.pairs("NeskSafari, serving, " + sizeName(size), "C host", RatioReporter::noAim, 11, [&] {
            const double ours = serving(Peer::neskSafari, request, 50);
            return RatioReporter::Pair{ours, serving(Peer::cHost, request, 50)};
        });
    }
    return report.exitCode();
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_safari_roundtrip: %s\n", error.what());
    return 2;
}
