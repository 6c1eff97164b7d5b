/*
 * Turns system calls that may move fewer bytes than asked into whole transfers, by calling again
 * from the offset reached.
 */
#include "extensionkit/FileDescriptorIO.hpp"

#include <cerrno>

#include <unistd.h>

namespace extensionkit {

std::size_t readFully(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // With size 10 and a first read of 4, the next asks for 6 bytes at offset 4.
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // end of input, or an input that can no longer be read
        }
    }
    return done;
}

bool writeFully(int fd, const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Bytes written before the failure are not taken back, so the reader may hold a
            // partial message.
            return false;
        }
    }
    return true;
}

}  // namespace extensionkit
