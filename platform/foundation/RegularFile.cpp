#include "foundation/RegularFile.hpp"

#include "foundation/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foundation {

Result<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maximumSize) {
    const std::string shown = path.string();
    // Non-blocking, so that opening a FIFO does not wait for its writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) {
        if (errno == ENOENT) return Failure{shown + " does not exist"};
        return Failure{"cannot open " + shown + ": " + std::strerror(errno)};
    }
    struct stat info{};
    if (::fstat(file.get(), &info) != 0) return Failure{"cannot read " + shown + ": " + std::strerror(errno)};
    if (S_ISDIR(info.st_mode)) return Failure{shown + " is a folder, not a file"};
    if (!S_ISREG(info.st_mode)) return Failure{shown + " is not a regular file"};
    std::string text;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got == 0) return text;
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failure{"cannot read " + shown + ": " + std::strerror(errno)};
        }
        if (static_cast<std::size_t>(got) > maximumSize - text.size())
            return Failure{shown + " is longer than " + std::to_string(maximumSize) + " bytes"};
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace foundation
