/*
 * Runs programs for the tests in two ways. runProcess returns once the program has ended, with all
 * its output; BackgroundProcess keeps one running while the test goes on. Its readLine and finish
 * share one buffer, so finish returns only the output that readLine has not handed out.
 */
#include "ProcessRunner.hpp"

#include "foundation/Process.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace e2e {
namespace {

using foundation::Process;
using Clock = std::chrono::steady_clock;

int exitCodeOf(const Process::Status& status) { return status.exited() ? status.exitCode() : -1; }

// Reads what fd has until deadline: false at the end of its stream or when it fails.
bool readSome(int fd, std::string& into, Clock::time_point deadline) {
    // Rounded up, so that a remainder of 0.4 ms polls for 1 ms and does not count as already
    // expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd wanted{fd, POLLIN, 0};
    // A timeout or a failed poll also gives true, meaning only that the stream has not ended;
    // callers check the deadline themselves.
    if (left <= 0 || ::poll(&wanted, 1, static_cast<int>(left)) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
    const auto started = Clock::now();
    Process::Options options;
    options.arguments = arguments;
    options.environment = environment;
    options.output = Process::Stream::pipe();
    options.error = Process::Stream::pipe();
    ProcessResult result;
    auto run = Process::run(options, {}, std::nullopt);
    if (run) {
        result.exitCode = exitCodeOf(run->status);
        result.out = std::move(run->output);
        result.err = std::move(run->error);
    } else {
        result.exitCode = 127;
        result.err = run.reason();
    }
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& arguments) {
    Process::Options options;
    options.arguments = arguments;
    // Only standard output is piped, so finish fills err solely when the program could not start.
    options.output = Process::Stream::pipe();
    auto process = Process::start(options);
    if (process) process_ = std::make_unique<Process>(std::move(*process));
    else startError_ = process.reason();
}

// Defined here because unique_ptr needs the complete Process to delete it, and the header only
// declares that class.
BackgroundProcess::~BackgroundProcess() = default;

// Looks in the buffer before the clock, so a line already read is returned even after the
// deadline. From "a\nb" it returns "a" and keeps "b" for a later call or for finish.
std::string BackgroundProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        if (!process_ || !process_->output() || Clock::now() >= deadline) return {};
        if (!readSome(process_->output().get(), buffered_, deadline)) process_->output().reset();
    }
}

ProcessResult BackgroundProcess::finish(std::chrono::milliseconds timeout) {
    ProcessResult result;
    if (!process_) {
        result.exitCode = 127;
        result.err = startError_;
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    const auto status = process_->wait(deadline);
    // A process still running at the deadline is killed, and the status of that kill is reported
    // instead.
    const auto ended = status ? *status : process_->kill();
    // Its group is gone: what is left in the pipe comes at once (a process that left the group may hold
    // it open: that one is not waited for long).
    const auto drained = Clock::now() + std::chrono::seconds(1);
    while (process_->output() && Clock::now() < drained && readSome(process_->output().get(), buffered_, drained)) {
    }
    process_->output().reset();
    result.out = std::move(buffered_);
    result.exitCode = exitCodeOf(ended);
    return result;
}

}  // namespace e2e
