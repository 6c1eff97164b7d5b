#include "foundation/FileDescriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

void FileDescriptor::reset(int fd) noexcept {
    // close is not retried on EINTR: Linux releases the descriptor whatever close returns, and a retry
    // could close one another thread has just opened.
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

std::optional<FileDescriptor::Pipe> FileDescriptor::pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

}  // namespace foundation
