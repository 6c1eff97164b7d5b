#include "widgetkit/LineReader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace widgetkit {

bool LineReader::takeLine(Result& result) {
    for (;;) {
        const char* const start = storage_.get();
        const void* const found = size_ > scanned_ ? std::memchr(start + scanned_, '\n', size_ - scanned_) : nullptr;
        if (found == nullptr) {
            if (discarding_) {
                size_ = 0;
            } else if (size_ > maxLength_) {
                // Reported as soon as the line is known to be too long; the rest is dropped as it comes.
                discarding_ = true;
                size_ = 0;
                scanned_ = 0;
                result = {Status::overlong, {}};
                return true;
            }
            scanned_ = size_;
            return false;
        }
        const auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        if (discarding_) {
            // The end of a line already reported: drop it and look for the next.
            discarding_ = false;
            drop(newline + 1);
            continue;
        }
        result = newline > maxLength_ ? Result{Status::overlong, {}} : Result{Status::line, std::string(start, newline)};
        drop(newline + 1);
        return true;
    }
}

void LineReader::drop(std::size_t count) {
    std::memmove(storage_.get(), storage_.get() + count, size_ - count);
    size_ -= count;
    scanned_ = 0;
}

char* LineReader::space() {
    if (capacity_ - size_ < minimumRead) {
        // Grown by doubling, without initialising: the memory is written only as far as input comes.
        const std::size_t capacity = std::max(firstCapacity, capacity_ * 2);
        std::unique_ptr<char[]> storage(new char[capacity]);
        if (size_ > 0) std::memcpy(storage.get(), storage_.get(), size_);
        storage_ = std::move(storage);
        capacity_ = capacity;
    }
    return storage_.get() + size_;
}

LineReader::Result LineReader::next(std::optional<std::chrono::milliseconds> timeout, int waitFD,
                                    void (*onReadable)()) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    Result result{Status::error, {}};
    bool lastLook = false;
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

        char* const into = space();
        const ssize_t got = read(fd_, into, capacity_ - size_);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return {Status::error, {}};
        }
        if (got == 0) {
            endOfFile_ = true;
            continue;
        }
        size_ += static_cast<std::size_t>(got);
    }
}

std::string LineReader::takeUnterminated() {
    if (!endOfFile_ || discarding_) return {};
    std::string rest(storage_.get(), size_);
    size_ = 0;
    scanned_ = 0;
    return rest;
}

}  // namespace widgetkit
