#pragma once

#include "foundation/Process.hpp"
#include "foundation/Result.hpp"
#include "widgetkit/WireMessages.hpp"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace widgethost {

// What the host allows an extension: the time one request may take, and the resident memory its
// process group (the extension and every process it starts) may hold, summed.
struct HostLimits {
    std::chrono::milliseconds requestTimeout{3000};
    std::size_t memoryLimitBytes = 30u * 1024 * 1024;
};

// Why a request got no usable reply.
enum class RequestFailure {
    none,
    timeLimit,     // no reply within the request's time limit; the extension was killed
    memoryLimit,   // the resident memory of the extension's group passed the limit; it was killed
    died,          // the extension ended (exited or was killed by a signal) before replying
    garbage,       // the reply was not a JSON object answering the request
    closed,        // the extension stopped reading its requests
};

std::string_view describe(RequestFailure failure);

// What asking gave: a failure (the session is then over), or the extension's reply, which may be its
// refusal.
struct RequestOutcome {
    RequestFailure failure = RequestFailure::none;
    widgetkit::wire::Reply reply;  // for RequestFailure::none
    std::string detail;            // what was seen, for a failure
};

// One running extension process and the wire to it. The host treats the extension as untrusted: every
// wait has a deadline, and any failure kills it. The extension runs in a process group of its own that
// ends with the session (whether the extension exits, fails or is closed), and is killed by the kernel if
// the host dies. The group's resident memory is sampled while a request is pending: once it has taken
// 20 ms, then every 10 ms, and at its start when the last sample is a second old or more. A request
// answered in less never samples (a sample reads every process on the machine). A reply is read as soon
// as it comes, never at a sampling tick. After a failure the session is over: every later request fails
// the same way.
class ExtensionConnection {
public:
    // Starts the extension at executable. environment entries are set (or replaced) in its environment.
    // Its standard error is errorOutput (the host's own by default). A failure, with its reason, when it
    // cannot be started.
    static foundation::Result<std::unique_ptr<ExtensionConnection>> start(
        const std::filesystem::path& executable, HostLimits limits, const std::map<std::string, std::string>& environment,
        foundation::Process::Stream errorOutput = foundation::Process::Stream::inherit());

    // Sends request and waits for its reply. lastRequest: none follows, and the input is closed (endInput)
    // right after the request is written, so that the extension ends as soon as it has answered, while
    // the host reads and prints the reply. A reply that does not decode as the answer to request is
    // RequestFailure::garbage, its detail naming the field refused.
    RequestOutcome request(const widgetkit::wire::Request& request, bool lastRequest = false);

    // Closes the extension's input, which it takes as the end of the session: it ends on its own while
    // the host goes on with its work. Later requests fail; close() then waits for the end.
    void endInput() { process_.input().reset(); }

    // Closes the extension's input and waits (within the time limit) for it to end; kills it otherwise.
    // Whatever is left of its group is killed. The exit status as waitpid gives it, or nothing when it had
    // to be killed (or had failed before).
    std::optional<int> close();

    pid_t pid() const { return process_.pid(); }
    // Whether the extension has ended (it is not reaped until close).
    bool hasEnded() const { return process_.hasEnded(); }
    // A descriptor that becomes readable when the extension ends (-1 where the kernel gives none).
    int exitDescriptor() const { return process_.exitDescriptor(); }
    // The resident memory of the extension's group now, in bytes; nothing once it has ended.
    std::optional<std::size_t> residentBytes() const { return process_.residentBytes(); }
    // The largest group resident memory sampled.
    std::size_t peakResidentBytes() const { return peakResident_; }

    ~ExtensionConnection();
    ExtensionConnection(const ExtensionConnection&) = delete;
    ExtensionConnection& operator=(const ExtensionConnection&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    ExtensionConnection(foundation::Process process, HostLimits limits);
    RequestOutcome fail(RequestFailure failure, std::string detail);
    // Writes line and reads the reply that echoes id, as JSON.
    std::optional<nlohmann::json> exchange(const std::string& line, long long id, bool lastRequest, RequestOutcome& failure);
    std::optional<RequestOutcome> sampleMemoryIfDue();
    std::chrono::milliseconds untilNextSample() const;
    RequestOutcome failAfterLostPipe(Clock::time_point deadline, bool whileReading);
    bool writeLine(const std::string& line, Clock::time_point deadline, RequestFailure& failure);

    struct Reader;
    foundation::Process process_;
    HostLimits limits_;
    std::unique_ptr<Reader> reader_;
    long long nextID_ = 1;
    std::size_t peakResident_ = 0;
    Clock::time_point lastSample_;
    Clock::time_point nextSample_;
    std::optional<RequestOutcome> broken_;
};

}  // namespace widgethost
