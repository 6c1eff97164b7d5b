#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace widgetkit {

// Reads newline-terminated lines from a file descriptor, keeping at most maxLength bytes of a line: a
// longer line is reported as overlong once, as soon as it passes the bound, and discarded up to its
// newline as it arrives; it is never held whole.
class LineReader {
public:
    enum class Status { line, overlong, endOfFile, timedOut, error };
    struct Result {
        Status status;
        std::string line;  // for Status::line, without the newline
    };

    LineReader(int fd, std::size_t maxLength) : fd_(fd), maxLength_(maxLength) {}

    // Waits for the next line. With a timeout, gives up when it passes (the partial line is kept for the
    // next call), after one last look at what has already come. waitFD, when not negative, is also
    // watched: when it becomes readable onReadable runs and waiting goes on (the main actor's mailbox,
    // for the serve loop).
    Result next(std::optional<std::chrono::milliseconds> timeout = std::nullopt, int waitFD = -1,
                void (*onReadable)() = nullptr);

    // Once next() has reported endOfFile: the last line when the input ended without its newline, taken
    // once; empty when there was none or when it was overlong (already reported).
    std::string takeUnterminated();

private:
    bool takeLine(Result& result);
    // Drops the first count bytes of what has been read.
    void drop(std::size_t count);
    // Room for the next read after what has been read, at least minimumRead bytes.
    char* space();

    // A read asks for at least this much; the first buffer holds a typical message whole.
    static constexpr std::size_t minimumRead = 1024;
    static constexpr std::size_t firstCapacity = 4096;

    int fd_;
    std::size_t maxLength_;
    // What has been read and not yet taken: the first size_ bytes of storage_, of which the first scanned_
    // hold no newline.
    std::unique_ptr<char[]> storage_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t scanned_ = 0;
    bool discarding_ = false;
    bool endOfFile_ = false;
};

}  // namespace widgetkit
