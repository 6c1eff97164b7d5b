#include "ExtensionConnection.hpp"

#include "widgetkit/LineReader.hpp"
#include "widgetkit/WireCodec.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace widgethost {
namespace {

using Clock = std::chrono::steady_clock;
// When the group's memory is sampled. A sample reads /proc for the group's members and for the processes
// the machine started since the last one (some tens of microseconds): a request answered within
// firstSample never pays for one. One that takes longer is sampled then and every
// sampleInterval after. A request also starts with a sample when the last is older than idleSample, so
// that an extension that grew while it waited between requests is caught; a fresh one starts without.
constexpr std::chrono::milliseconds firstSample{20};
constexpr std::chrono::milliseconds sampleInterval{10};
constexpr std::chrono::seconds idleSample{1};
// How long a pipe that failed may take to show that the extension has ended, before the failure is put
// down to a closed pipe instead.
constexpr std::chrono::milliseconds endGrace{500};
// Replies carry view archives; anything longer than this is not a reply.
constexpr std::size_t maxReplyLength = 16u * 1024 * 1024;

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

struct ExtensionConnection::Reader {
    widgetkit::LineReader lines;
};

ExtensionConnection::ExtensionConnection(foundation::Process process, HostLimits limits)
    : process_(std::move(process)), limits_(limits),
      reader_(std::make_unique<Reader>(Reader{widgetkit::LineReader(process_.output().get(), maxReplyLength)})),
      lastSample_(Clock::now()), nextSample_(lastSample_ + firstSample) {}

foundation::Result<std::unique_ptr<ExtensionConnection>> ExtensionConnection::start(
    const std::filesystem::path& executable, HostLimits limits, const std::map<std::string, std::string>& environment,
    foundation::Process::Stream errorOutput) {
    foundation::Process::Options options;
    options.arguments = {executable.string()};
    options.environment = environment;
    options.input = foundation::Process::Stream::pipe();
    options.output = foundation::Process::Stream::pipe();
    options.error = errorOutput;
    // Its own group, so that the limits and the end reach whatever it starts; killed if the host dies.
    options.ownGroup = true;
    options.dieWithParent = true;
    auto process = foundation::Process::start(options);
    if (!process) return process.failure();
    return std::unique_ptr<ExtensionConnection>(new ExtensionConnection(std::move(*process), limits));
}

RequestOutcome ExtensionConnection::fail(RequestFailure failure, std::string detail) {
    process_.kill();
    broken_ = RequestOutcome{failure, {}, std::move(detail)};
    return *broken_;
}

std::optional<RequestOutcome> ExtensionConnection::sampleMemoryIfDue() {
    const auto now = Clock::now();
    if (now < nextSample_) return std::nullopt;
    lastSample_ = now;
    nextSample_ = now + sampleInterval;
    const auto resident = process_.residentBytes();
    if (!resident) return std::nullopt;
    peakResident_ = std::max(peakResident_, *resident);
    if (*resident <= limits_.memoryLimitBytes) return std::nullopt;
    return fail(RequestFailure::memoryLimit, "the extension's process group held " + std::to_string(*resident / 1024) +
                                                 " KiB resident, over the limit of " +
                                                 std::to_string(limits_.memoryLimitBytes / 1024) + " KiB");
}

std::chrono::milliseconds ExtensionConnection::untilNextSample() const {
    return std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(nextSample_ - Clock::now()));
}

RequestOutcome ExtensionConnection::failAfterLostPipe(Clock::time_point deadline, bool whileReading) {
    // A pipe failed: most likely the extension has ended. Say how, if it shows within a short grace.
    if (const auto status = process_.wait(std::min(deadline, Clock::now() + endGrace)))
        return fail(RequestFailure::died, "the extension " + status->describe() + (whileReading ? " without replying" : ""));
    if (whileReading) return fail(RequestFailure::died, "the extension closed its output without replying");
    return fail(RequestFailure::closed, "the extension stopped reading requests");
}

bool ExtensionConnection::writeLine(const std::string& line, Clock::time_point deadline, RequestFailure& failure) {
    const int fd = process_.input().get();
    std::size_t written = 0;
    while (written < line.size()) {
        const long n = foundation::writeWithoutSignal(fd, line.data() + written, line.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (errno != EAGAIN) {
            failure = RequestFailure::closed;
            return false;
        }
        // The extension is not reading: wait until it does, it ends, the memory is due a look, or time is up.
        if (Clock::now() >= deadline) {
            failure = RequestFailure::timeLimit;
            return false;
        }
        if (sampleMemoryIfDue()) {
            failure = RequestFailure::memoryLimit;
            return false;
        }
        if (process_.hasEnded()) {
            failure = RequestFailure::closed;
            return false;
        }
        const auto wait = std::min(untilNextSample(), std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
        pollfd fds[2] = {{fd, POLLOUT, 0}, {process_.exitDescriptor(), POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(wait.count()));
    }
    return true;
}

RequestOutcome ExtensionConnection::request(const widgetkit::wire::Request& request, bool lastRequest) {
    if (broken_) return *broken_;
    const long long id = nextID_++;
    RequestOutcome failure;
    auto reply = exchange(widgetkit::wire::encodeRequest(request, id), id, lastRequest, failure);
    if (!reply) return failure;
    auto decoded = widgetkit::wire::decodeReply(request, std::move(*reply));
    if (!decoded) return fail(RequestFailure::garbage, decoded.reason());
    return RequestOutcome{RequestFailure::none, std::move(*decoded), {}};
}

std::optional<nlohmann::json> ExtensionConnection::exchange(const std::string& line, long long id, bool lastRequest,
                                                          RequestOutcome& failure) {
    const auto started = Clock::now();
    nextSample_ = started - lastSample_ >= idleSample ? started : started + firstSample;
    if (auto memory = sampleMemoryIfDue()) {
        failure = *memory;
        return std::nullopt;
    }
    const auto deadline = started + limits_.requestTimeout;
    const std::string limitText = std::to_string(limits_.requestTimeout.count()) + " ms";
    const auto failWith = [&](RequestOutcome outcome) {
        failure = std::move(outcome);
        return std::nullopt;
    };

    RequestFailure writeFailure = RequestFailure::none;
    if (!writeLine(line + "\n", deadline, writeFailure)) {
        if (writeFailure == RequestFailure::memoryLimit) return failWith(*broken_);
        if (writeFailure == RequestFailure::timeLimit) return failWith(fail(writeFailure, "the extension took no request within " + limitText));
        return failWith(failAfterLostPipe(deadline, false));
    }

    // Nothing follows: the extension sees its input end right after this request, and ends as soon as
    // it has answered.
    if (lastRequest) endInput();

    // Set once the extension is seen to have ended: what it wrote before it ended is still read (one more
    // wait) before it counts as having died without replying.
    bool ended = false;
    for (;;) {
        if (auto memory = sampleMemoryIfDue()) return failWith(*memory);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return failWith(fail(RequestFailure::timeLimit, "no reply within " + limitText));
        const auto result = reader_->lines.next(std::min(left, untilNextSample()));
        using Status = widgetkit::LineReader::Status;
        switch (result.status) {
            case Status::timedOut:
                // The extension may have ended while something it started keeps its output open.
                if (ended) {
                    const auto status = process_.wait();
                    return failWith(fail(RequestFailure::died, "the extension " + status->describe() + " without replying"));
                }
                ended = process_.hasEnded();
                continue;
            case Status::overlong: return failWith(fail(RequestFailure::garbage, "a reply longer than the host reads"));
            case Status::line: {
                auto reply = widgetkit::wire::parseReply(result.line);
                if (!reply) return failWith(fail(RequestFailure::garbage, reply.reason()));
                const auto head = widgetkit::wire::decodeReplyHead(*reply);
                if (!head) return failWith(fail(RequestFailure::garbage, head.reason()));
                if (head->id != id) return failWith(fail(RequestFailure::garbage, "a reply to another request"));
                return std::move(*reply);
            }
            case Status::endOfFile:
            case Status::error: return failWith(failAfterLostPipe(deadline, true));
        }
    }
}

std::optional<int> ExtensionConnection::close() {
    process_.input().reset();
    if (broken_) return std::nullopt;
    if (const auto status = process_.wait(Clock::now() + limits_.requestTimeout)) return status->raw;
    process_.kill();
    return std::nullopt;
}

ExtensionConnection::~ExtensionConnection() = default;

}  // namespace widgethost
