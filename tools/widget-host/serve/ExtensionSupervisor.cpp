/*
 * Keeps at most one extension process running and spaces out its restarts. The caller drives it:
 * startIfDue launches once no session is left and the wait is over, check looks for an exit or too
 * much memory, and ask passes a request on. A failed launch, an exit, a breach of the memory limit
 * and a failed request all go through drop, which ends the session and sets the earliest next
 * start.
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

// The current wait is used before it is doubled: failures in a row wait 200, 400, 800, 1600 and
// 3200 ms, then 5000 ms, where 6400 is capped.
void ExtensionSupervisor::drop() {
    session_.reset();  // kills and reaps what is left of the process
    nextStart_ = Clock::now() + backOff_;
    backOff_ = std::min(backOff_ * 2, longestBackOff);
}

// False means either that no start was due or that the launch failed; only the second writes to
// failure, so a caller telling them apart passes it in empty.
bool ExtensionSupervisor::startIfDue(std::string& failure) {
    if (session_ || Clock::now() < nextStart_) return false;
    std::string error;
    session_ = launch_(error);
    if (!session_) {
        failure = "cannot start the extension: " + error;
        drop();
        return false;
    }
    startedAt_ = Clock::now();
    return true;
}

std::optional<std::string> ExtensionSupervisor::check() {
    if (!session_) return std::nullopt;
    if (session_->hasEnded()) {
        // Reap it and say how it ended.
        const std::string reason = "the extension " + endText(session_->close());
        drop();
        return reason;
    }
    const auto resident = session_->residentBytes();
    if (!resident) return std::nullopt;
    if (*resident > limits_.memoryLimitBytes) {
        const std::string reason = "memory limit: the extension held " + std::to_string(*resident / 1024) +
                                   " KiB resident, over the limit of " + std::to_string(limits_.memoryLimitBytes / 1024) +
                                   " KiB; the extension was stopped";
        drop();
        return reason;
    }
    // A successful start alone does not shorten the wait: an extension that keeps crashing within
    // 10 seconds keeps backing off.
    if (Clock::now() - startedAt_ >= healthyRun) backOff_ = firstBackOff;
    return std::nullopt;
}

std::optional<widgetkit::wire::Reply> ExtensionSupervisor::ask(const widgetkit::wire::Request& request, std::string& failure) {
    if (!session_) {
        failure = "the extension is not running";
        return std::nullopt;
    }
    RequestOutcome outcome = session_->request(request);
    if (outcome.failure != RequestFailure::none) {
        failure = std::string(describe(outcome.failure)) + ": " + outcome.detail + "; the extension was stopped";
        drop();
        return std::nullopt;
    }
    return std::move(outcome.reply);
}

// Unlike drop, this leaves the back-off and the next start time untouched.
void ExtensionSupervisor::stop() {
    if (session_) session_->close();
    session_.reset();
}

// The launcher holds its own copies of the arguments, so it can be called again for each restart.
ExtensionLauncher extensionLauncher(const std::filesystem::path& executable, HostLimits limits, const std::string& locale) {
    return [executable, limits, locale](std::string& error) {
        std::map<std::string, std::string> environment;
        if (!locale.empty()) environment["LC_ALL"] = locale;
        return WidgetHostSession::start(executable, limits, environment, error);
    };
}

}  // namespace widgethost::serve
