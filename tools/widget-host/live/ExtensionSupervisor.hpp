#pragma once

#include "ExtensionErrors.hpp"
#include "ExtensionConnection.hpp"

#include "foundation/Result.hpp"
#include "widgetkit/WireMessages.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace widgethost::serve {

// How the supervisor gets a running extension: the one place that knows how a process is started, so
// that a change of spawner touches only the launcher.
// The process gets errorOutput as its standard error.
using ExtensionLauncher = std::function<foundation::Result<std::unique_ptr<ExtensionConnection>>(int errorOutput)>;

// Keeps one extension process for a long-running host. A process that exits, breaks a limit (time, memory,
// an unreadable reply) or cannot be started is dropped, and the next one is started after a back-off that
// doubles from 200 ms up to 5 s and starts again from 200 ms once a process has stayed up for 10 s.
// Used from one thread.
class ExtensionSupervisor {
public:
    using Clock = std::chrono::steady_clock;

    ExtensionSupervisor(ExtensionLauncher launch, HostLimits limits);
    ~ExtensionSupervisor();

    // Starts a process when none runs and the back-off has passed. True when one was started now, false
    // when none was due; a failure when the start failed.
    foundation::Result<bool> startIfDue();
    bool running() const { return session_ != nullptr; }
    std::optional<pid_t> pid() const;
    // A descriptor that becomes readable when the running process ends; -1 when none runs.
    int exitDescriptor() const { return session_ ? session_->exitDescriptor() : -1; }
    // When the next start may happen.
    Clock::time_point nextStart() const { return nextStart_; }

    // Looks at an idle process: a failure, with its reason, when it has exited or holds more memory than
    // its limit (it is then dropped); ok while it is well or none runs.
    foundation::Result<void> check();

    // Sends a request. A failure, with its reason, when the process failed it (and was dropped) or none
    // runs; otherwise the reply, which may be the extension's refusal.
    foundation::Result<widgetkit::wire::Reply> ask(const widgetkit::wire::Request& request);

    // Drops a process that misbehaved in a way only the caller can see (a refused catalog): it is killed
    // and the next start waits for the back-off.
    void abandon() { drop(); }

    // Ends the process: its input is closed, then it is killed if it does not end by itself.
    void stop();

private:
    void drop();

    ExtensionLauncher launch_;
    HostLimits limits_;
    std::unique_ptr<ExtensionConnection> session_;
    std::unique_ptr<ExtensionErrors> errors_;  // what the running process writes to its standard error
    Clock::time_point startedAt_{};
    Clock::time_point nextStart_{};
    std::chrono::milliseconds backOff_;
};

// The launcher for the extension a host's options name, run in locale.
ExtensionLauncher extensionLauncher(const std::filesystem::path& executable, HostLimits limits, const std::string& locale);

}  // namespace widgethost::serve
