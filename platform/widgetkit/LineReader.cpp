#include "widgetkit/LineReader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace widgetkit {

bool LineReader::takeLine(Result& result) {
    for (;;) {
        const auto newline = buffer_.find('\n', scanned_);
        if (newline == std::string::npos) {
            if (discarding_) {
                buffer_.clear();
            } else if (buffer_.size() > maxLength_) {
                // Reported as soon as the line is known to be too long; the rest is dropped as it comes.
                discarding_ = true;
                buffer_.clear();
                scanned_ = 0;
                result = {Status::overlong, {}};
                return true;
            }
            scanned_ = buffer_.size();
            return false;
        }
        if (discarding_) {
            // The end of a line already reported: drop it and look for the next.
            discarding_ = false;
            buffer_.erase(0, newline + 1);
            scanned_ = 0;
            continue;
        }
        result = newline > maxLength_ ? Result{Status::overlong, {}} : Result{Status::line, buffer_.substr(0, newline)};
        buffer_.erase(0, newline + 1);
        scanned_ = 0;
        return true;
    }
}

LineReader::Result LineReader::next(std::optional<std::chrono::milliseconds> timeout, int waitFD,
                                    void (*onReadable)()) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    Result result{Status::error, {}};
    bool lastLook = false;
    char chunk[64 * 1024];
    for (;;) {
        if (takeLine(result)) return result;
        if (endOfFile_) return {Status::endOfFile, {}};

        // Once the deadline has passed the input gets one last look, without waiting, so that what has
        // already come is read before the wait counts as timed out; one look only, so that a writer that
        // never stops cannot hold the reader past its deadline.
        int waitMs = -1;
        if (timeout) {
            if (lastLook) return {Status::timedOut, {}};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            lastLook = left <= 0;
            waitMs = lastLook ? 0 : static_cast<int>(left);
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {waitFD, POLLIN, 0}};
        const int ready = poll(fds, waitFD >= 0 ? 2 : 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return {Status::error, {}};
        }
        if (ready == 0) continue;
        if (waitFD >= 0 && (fds[1].revents & POLLIN) && onReadable != nullptr) onReadable();
        if (fds[0].revents == 0) continue;

        const ssize_t got = read(fd_, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return {Status::error, {}};
        }
        if (got == 0) {
            endOfFile_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string LineReader::takeUnterminated() {
    if (!endOfFile_ || discarding_) return {};
    std::string rest = std::move(buffer_);
    buffer_.clear();
    scanned_ = 0;
    return rest;
}

}  // namespace widgetkit
