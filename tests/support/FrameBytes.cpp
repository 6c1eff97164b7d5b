/*
 * Builds length-prefixed messages and moves bytes into and out of anonymous in-memory files, so
 * that a stream can be prepared, handed over as a descriptor and read back whole.
 */
#include "support/FrameBytes.hpp"

#include <cstring>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

#include "extensionkit/FileDescriptorIO.hpp"

namespace framebytes {

std::string header(std::uint32_t length) {
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

std::string frame(std::string_view body) {
    return header(static_cast<std::uint32_t>(body.size())) + std::string(body);
}

int memoryFileWith(std::string_view bytes) {
    const int fd = memfd_create("frames", MFD_CLOEXEC);
    // Writing leaves the shared offset at the end; without the rewind a reader would meet end of
    // file at once.
    if (fd < 0 || !extensionkit::writeFully(fd, bytes.data(), bytes.size()) || lseek(fd, 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot make an in-memory file");
    }
    return fd;
}

std::string contentsOf(int fd) {
    std::string bytes;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot rewind an in-memory file");
    }
    char chunk[65536];
    for (;;) {
        const std::size_t got = extensionkit::readFully(fd, chunk, sizeof chunk);
        bytes.append(chunk, got);
        // A short count is taken as the end; exactly 65536 bytes need a second pass that appends
        // nothing.
        if (got < sizeof chunk) {
            return bytes;
        }
    }
}

}  // namespace framebytes
