/*
 * Runs one child process at a time, passes requests to it and ends it when it fails, holding back
 * the next start for a growing wait. The process, in session_, and the reader of its standard
 * error, in errors_, are made in startIfDue() and let go together in drop() or stop(). A failed
 * start and a failed process both go through drop(), which is what moves nextStart_; stop() ends
 * the process without touching the wait.
 */
#include "ExtensionSupervisor.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace widgethost::serve {
namespace {

constexpr std::chrono::milliseconds firstBackOff{200};
constexpr std::chrono::milliseconds longestBackOff{5000};
constexpr std::chrono::seconds healthyRun{10};

// No status means that the process had to be killed because it did not end by itself.
std::string endText(std::optional<int> status) {
    if (!status) return "stopped answering and was killed";
    if (WIFEXITED(*status)) return "exited with status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return std::string("was killed by signal ") + strsignal(WTERMSIG(*status));
    return "ended";
}

}  // namespace

ExtensionSupervisor::ExtensionSupervisor(ExtensionLauncher launch, HostLimits limits)
    : launch_(std::move(launch)), limits_(limits), backOff_(firstBackOff) {}

ExtensionSupervisor::~ExtensionSupervisor() { stop(); }

std::optional<pid_t> ExtensionSupervisor::pid() const {
    if (!session_) return std::nullopt;
    return session_->pid();
}

void ExtensionSupervisor::drop() {
    session_.reset();  // kills and reaps what is left of the process
    errors_.reset();
    // The wait is used before it is doubled, so failures in a row wait 200, 400, 800, 1600, 3200
    // and then 5000 ms, the 6400 being cut to the longest.
    nextStart_ = Clock::now() + backOff_;
    backOff_ = std::min(backOff_ * 2, longestBackOff);
}

foundation::Result<bool> ExtensionSupervisor::startIfDue() {
    if (session_ || Clock::now() < nextStart_) return false;
    errors_ = ExtensionErrors::open();
    if (!errors_) {
        drop();
        return foundation::Failure{"cannot start the extension: no pipe for its standard error"};
    }
    auto session = launch_(errors_->writeEnd());
    // The host's own copy of the write end is closed whether or not the launch succeeded: while it
    // stayed open, the reader would not see the pipe end with the process.
    errors_->closeWriteEnd();
    if (!session) {
        drop();
        return foundation::Failure{"cannot start the extension: " + session.reason()};
    }
    session_ = std::move(*session);
    startedAt_ = Clock::now();
    return true;
}

foundation::Result<void> ExtensionSupervisor::check() {
    if (!session_) return {};
    if (session_->hasEnded()) {
        // Reap it and say how it ended.
        const std::string reason = "the extension " + endText(session_->close());
        drop();
        return foundation::Failure{reason};
    }
    const auto resident = session_->residentBytes();
    if (!resident) return {};
    if (*resident > limits_.memoryLimitBytes) {
        const std::string reason = "memory limit: the extension held " + std::to_string(*resident / 1024) +
                                   " KiB resident, over the limit of " + std::to_string(limits_.memoryLimitBytes / 1024) +
                                   " KiB; the extension was stopped";
        drop();
        return foundation::Failure{reason};
    }
    // The back-off is reset here and not at the start, so that a process that starts and soon dies
    // keeps lengthening the wait.
    if (Clock::now() - startedAt_ >= healthyRun) backOff_ = firstBackOff;
    return {};
}

foundation::Result<widgetkit::wire::Reply> ExtensionSupervisor::ask(const widgetkit::wire::Request& request) {
    if (!session_) return foundation::Failure{"the extension is not running"};
    RequestOutcome outcome = session_->request(request);
    if (outcome.failure != RequestFailure::none) {
        drop();
        return foundation::Failure{std::string(describe(outcome.failure)) + ": " + outcome.detail +
                                   "; the extension was stopped"};
    }
    return std::move(outcome.reply);
}

void ExtensionSupervisor::stop() {
    if (session_) session_->close();
    session_.reset();
    errors_.reset();
}

// The launcher holds copies of its arguments, as it is called again for each new start. An empty
// locale puts no LC_ALL in the map.
ExtensionLauncher extensionLauncher(const std::filesystem::path& executable, HostLimits limits, const std::string& locale) {
    return [executable, limits, locale](int errorOutput) {
        std::map<std::string, std::string> environment;
        if (!locale.empty()) environment["LC_ALL"] = locale;
        return ExtensionConnection::start(executable, limits, environment, foundation::Process::Stream::descriptor(errorOutput));
    };
}

}  // namespace widgethost::serve
