#pragma once

#include <optional>

namespace foundation {

// An open file descriptor that is closed when its owner goes away. It moves and never copies; an empty
// one holds -1.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held, if any, and holds fd instead.
    void reset(int fd = -1) noexcept;

    // The two ends of a new pipe, both close-on-exec; nothing (with errno set) when the system has no
    // descriptors left.
    struct Pipe;
    static std::optional<Pipe> pipe();

private:
    int fd_ = -1;
};

struct FileDescriptor::Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

}  // namespace foundation
