/*
 * Runs an extension as a child process and exchanges JSON with it, one line per message, over
 * pipes on its standard input and output. A session exists only once exec has succeeded; each
 * request then writes a line under a fresh id and waits in short steps for the answer, watching
 * the deadline and the child's memory. The first failure kills the child and is kept in broken_,
 * so later requests return that same outcome at once. reaped_ records that the child has been
 * collected, after which its pid may belong to another process and must not be signalled.
 */
#include "WidgetHostSession.hpp"

#include "widgetkit/LineReader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace widgethost {
namespace {

using Clock = std::chrono::steady_clock;
// Longest single pause while writing a request or awaiting a reply, and so roughly how often
// memory is sampled.
constexpr std::chrono::milliseconds watchInterval{10};
// Replies carry view archives; anything longer than this is not a reply.
constexpr std::size_t maxReplyLength = 16u * 1024 * 1024;

// Takes the raw status from waitpid, not an exit code: a child that called exit(3) gives "exited
// with status 3".
std::string statusText(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
    return "ended";
}

}  // namespace

std::string_view describe(RequestFailure failure) {
    switch (failure) {
        case RequestFailure::none: return "no failure";
        case RequestFailure::timeLimit: return "time limit";
        case RequestFailure::memoryLimit: return "memory limit";
        case RequestFailure::died: return "the extension died";
        case RequestFailure::garbage: return "unreadable reply";
        case RequestFailure::closed: return "the extension closed its input";
    }
    return "failure";
}

// Defined here so that the class declaration needs no LineReader. The destructor must stay in this
// file too, where Reader is complete.
struct WidgetHostSession::Reader {
    widgetkit::LineReader lines;
};

// The session takes over the child and both descriptors; its destructor ends the one and closes
// the others.
WidgetHostSession::WidgetHostSession(pid_t pid, int toExtension, int fromExtension, HostLimits limits)
    : pid_(pid), toExtension_(toExtension), fromExtension_(fromExtension), limits_(limits),
      reader_(std::make_unique<Reader>(Reader{widgetkit::LineReader(fromExtension, maxReplyLength)})) {}

std::unique_ptr<WidgetHostSession> WidgetHostSession::start(const std::filesystem::path& executable, HostLimits limits,
                                                            const std::map<std::string, std::string>& environment,
                                                            std::string& error) {
    // A dead extension must show up as a failed write, not end the host.
    signal(SIGPIPE, SIG_IGN);

    // Everything the child needs is made before fork: after it only async-signal-safe calls are made.
    std::map<std::string, std::string> variables;
    // Going through a map lets the caller's variables replace inherited ones instead of appearing
    // twice. The split is at the first '=', so A=b=c keeps the value b=c; an entry without '=' is
    // dropped.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : environment) variables[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    // These pointers lead into the strings of entries, so that vector must be complete first and
    // stay unchanged until execve.
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = executable.string();
    char* argv[] = {program.data(), nullptr};

    int toChild[2], fromChild[2], execError[2];
    // Close-on-exec leaves the extension only the copies dup2 makes. If it inherited the write end
    // of its own input, it would never see end of file there.
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0 || pipe2(execError, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(toChild[0]), ::close(toChild[1]);
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start the extension: ") + std::strerror(errno);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], execError[0], execError[1]}) ::close(fd);
        return nullptr;
    }
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // An ignored signal stays ignored across exec, so the default is put back for the
        // extension.
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv, envp.data());
        // execve returns only on failure. The error number goes to the parent through the pipe,
        // and _exit skips the exit handlers and stdio buffers copied from the parent.
        const int code = errno;
        [[maybe_unused]] auto written = write(execError[1], &code, sizeof code);
        _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::close(execError[1]);
    int code = 0;
    ssize_t got;
    // Blocks until exec is settled: success closes the child's write end and gives 0 bytes,
    // failure delivers the error number. The parent's own write end must be closed by now, or end
    // of file would never come.
    do got = read(execError[0], &code, sizeof code);
    while (got < 0 && errno == EINTR);
    ::close(execError[0]);
    if (got > 0) {
        // The child is already on its way to _exit; collecting it here leaves no zombie.
        waitpid(pid, nullptr, 0);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        error = "cannot run " + program + ": " + std::strerror(code);
        return nullptr;
    }
    // With a blocking pipe, an extension that stops reading could hold a large write past the
    // deadline.
    fcntl(toChild[1], F_SETFL, fcntl(toChild[1], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<WidgetHostSession>(new WidgetHostSession(pid, toChild[1], fromChild[0], limits));
}

// Gives nothing once the child is reaped or when no VmRSS line can be read; request then skips the
// memory check for that round.
std::optional<std::size_t> WidgetHostSession::residentBytes() const {
    if (reaped_) return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            std::size_t kilobytes = 0;
            // Collects the digits of the line: "VmRSS: 2048 kB" gives 2048, returned as 2097152
            // bytes.
            for (char c : line)
                if (c >= '0' && c <= '9') kilobytes = kilobytes * 10 + static_cast<std::size_t>(c - '0');
            return kilobytes * 1024;
        }
    }
    return std::nullopt;
}

// Does nothing on a reaped child, so it can be called repeatedly. SIGKILL cannot be caught, which
// is why the wait has no time limit.
void WidgetHostSession::kill() {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
}

// Callers that have already collected the child must set reaped_ first, or kill would signal a
// stale pid.
RequestOutcome WidgetHostSession::fail(RequestFailure failure, std::string detail) {
    kill();
    broken_ = RequestOutcome{failure, nullptr, std::move(detail)};
    return *broken_;
}

// Sends the whole line, continuing after partial writes. On false, failure says whether time ran
// out or the pipe broke.
bool WidgetHostSession::writeLine(const std::string& line, Clock::time_point deadline, RequestFailure& failure) {
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = write(toExtension_, line.data() + written, line.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        // EAGAIN means the pipe is full for now; other errors, such as EPIPE, end the attempt.
        if (errno != EAGAIN) {
            failure = RequestFailure::closed;
            return false;
        }
        if (Clock::now() >= deadline) {
            failure = RequestFailure::timeLimit;
            return false;
        }
        pollfd fd{toExtension_, POLLOUT, 0};
        // The result is not needed: the loop tries the write again either way and looks at the
        // deadline if the pipe is still full.
        poll(&fd, 1, static_cast<int>(watchInterval.count()));
    }
    return true;
}

RequestOutcome WidgetHostSession::request(nlohmann::json request) {
    if (broken_) return *broken_;
    const long long id = nextID_++;
    request["id"] = id;
    // One deadline covers both sending the request and waiting for its reply.
    const auto deadline = Clock::now() + limits_.requestTimeout;
    const std::string limitText = std::to_string(limits_.requestTimeout.count()) + " ms";

    RequestFailure writeFailure = RequestFailure::none;
    if (!writeLine(request.dump() + "\n", deadline, writeFailure)) {
        if (writeFailure == RequestFailure::timeLimit)
            return fail(writeFailure, "the extension took no request within " + limitText);
        // Writing failed because the extension is gone or stopped reading: say which.
        int status = 0;
        pid_t reaped = 0;
        // The pipe can break slightly before the child can be collected, so it gets up to 20 x 10
        // ms = 200 ms to show an exit status.
        for (int i = 0; i < 20 && (reaped = waitpid(pid_, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(watchInterval);
        if (reaped == pid_) {
            reaped_ = true;
            return fail(RequestFailure::died, "the extension " + statusText(status));
        }
        return fail(RequestFailure::closed, "the extension stopped reading requests");
    }

    for (;;) {
        // Sampled before each read, so an extension that grows without answering is stopped before
        // its time is up. Peaks between samples go unseen.
        if (const auto resident = residentBytes()) {
            peakResident_ = std::max(peakResident_, *resident);
            if (*resident > limits_.memoryLimitBytes)
                return fail(RequestFailure::memoryLimit,
                            "the extension held " + std::to_string(*resident / 1024) + " KiB resident, over the limit of " +
                                std::to_string(limits_.memoryLimitBytes / 1024) + " KiB");
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return fail(RequestFailure::timeLimit, "no reply within " + limitText);
        // Wakes after 10 ms at most to sample memory again, or sooner when less time is left.
        const auto result = reader_->lines.next(std::min(left, watchInterval));
        using Status = widgetkit::LineReader::Status;
        switch (result.status) {
            case Status::timedOut: continue;
            case Status::overlong: return fail(RequestFailure::garbage, "a reply longer than the host reads");
            case Status::line: {
                // With exceptions turned off, bad JSON comes back as a discarded value.
                nlohmann::json reply = nlohmann::json::parse(result.line, nullptr, false);
                if (reply.is_discarded() || !reply.is_object()) return fail(RequestFailure::garbage, "a reply that is not a JSON object");
                const auto replyID = reply.find("id");
                if (replyID == reply.end() || *replyID != id)
                    return fail(RequestFailure::garbage, "a reply to another request");
                // Only the type is checked: a reply with "ok" false is still a delivered reply,
                // and the caller reads the refusal from it.
                const auto ok = reply.find("ok");
                if (ok == reply.end() || !ok->is_boolean()) return fail(RequestFailure::garbage, "a reply without \"ok\"");
                return RequestOutcome{RequestFailure::none, std::move(reply), {}};
            }
            case Status::endOfFile:
            case Status::error: {
                int status = 0;
                // Gives the child up to 500 ms to exit, but never beyond the request's deadline:
                // with 200 ms left it waits 200 ms.
                const auto waitDeadline = Clock::now() + std::min<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(500));
                pid_t reaped = 0;
                while ((reaped = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < waitDeadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (reaped == pid_) {
                    reaped_ = true;
                    return fail(RequestFailure::died, "the extension " + statusText(status) + " without replying");
                }
                // The child may still be running here, but without its output it can answer
                // nothing more, so fail kills it.
                return fail(RequestFailure::died, "the extension closed its output without replying");
            }
        }
    }
}

// Closing the input tells the extension to finish; it then has one request timeout to exit.
// Returns the raw wait status, or nothing if the child was already collected or had to be killed.
std::optional<int> WidgetHostSession::close() {
    if (toExtension_ >= 0) {
        ::close(toExtension_);
        // Keeps the destructor from closing the same number again, which might by then be another
        // open file.
        toExtension_ = -1;
    }
    if (reaped_) return std::nullopt;
    const auto deadline = Clock::now() + limits_.requestTimeout;
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t reaped = waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_) {
            reaped_ = true;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill();
    return std::nullopt;
}

WidgetHostSession::~WidgetHostSession() {
    if (toExtension_ >= 0) ::close(toExtension_);
    kill();
    if (fromExtension_ >= 0) ::close(fromExtension_);
}

}  // namespace widgethost
