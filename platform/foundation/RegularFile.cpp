#include "foundation/RegularFile.hpp"

#include "foundation/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
    // Read straight into the text, sized by what the file says it holds and a byte more, so that its end
    // shows in the same read; and read to the end whatever it said, for the file may have changed since.
    const std::size_t limit = maximumSize < SIZE_MAX ? maximumSize + 1 : maximumSize;
    std::string text(std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size) + 1, limit), '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) text.resize(std::min(std::max<std::size_t>(text.size() * 2, 4096), limit));
        const ssize_t got = ::read(file.get(), text.data() + size, text.size() - size);
        if (got == 0) {
            text.resize(size);
            return text;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failure{"cannot read " + shown + ": " + std::strerror(errno)};
        }
        size += static_cast<std::size_t>(got);
        if (size > maximumSize) return Failure{shown + " is longer than " + std::to_string(maximumSize) + " bytes"};
    }
}

}  // namespace foundation
