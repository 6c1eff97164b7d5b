/*
 * Writes the new text to a uniquely named sibling of the target and renames it over the target
 * only once mode, contents, flush and close have all succeeded. Until that rename the target is
 * untouched, and a failure after the sibling is created unlinks it. The cleanup function finds
 * siblings by the same name prefix that the writer builds, so the two must change together.
 */
#include "AtomicFile.hpp"

#include "FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace foundation {
namespace {

std::string partialPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".partial-";
}

Failure failure(const std::string& what, const std::filesystem::path& path, int error) {
    return Failure{"cannot " + what + " " + path.string() + ": " + std::strerror(error)};
}

}  // namespace

Result<void> replaceFile(const std::filesystem::path& path, std::string_view text, unsigned mode) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string name = (folder / partialPrefix(path)).string() + "XXXXXX";
    // mkostemp overwrites the six X characters in place, so it needs a writable, NUL-terminated
    // buffer.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    FileDescriptor file(::mkostemp(buffer.data(), O_CLOEXEC));
    if (!file) return failure("write", path, errno);
    const std::string partial(buffer.data());
    // The error is passed by value, taken from errno before unlink can change it.
    const auto giveUp = [&](const char* what, int error) -> Result<void> {
        ::unlink(partial.c_str());
        return failure(what, path, error);
    };

    // The mode the file has, or the one asked for (mkostemp makes 0600).
    struct stat existing {};
    mode_t wanted = static_cast<mode_t>(mode);
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        wanted = existing.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once; 0644 under a mask
        // of 027 becomes 0640.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        wanted &= ~mask;
    }
    if (::fchmod(file.get(), wanted) != 0) return giveUp("write", errno);

    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so it is reported as a full disk.
        if (n <= 0) return giveUp("write", n < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0) return giveUp("write", errno);
    // release() gives up ownership first, so the destructor cannot close the same number again.
    if (::close(file.release()) != 0) return giveUp("write", errno);
    if (::rename(partial.c_str(), path.c_str()) != 0) return giveUp("replace", errno);
    // The rename is on the disk once the folder is; a folder that cannot be opened or flushed leaves it to
    // the system's next flush, as every other program's renames.
    if (const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); directory)
        ::fsync(directory.get());
    return {};
}

std::size_t removeLeftoverPartials(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string prefix = partialPrefix(path);
    std::size_t removed = 0;
    std::error_code status;
    // A folder that cannot be opened yields an empty iteration and a count of 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, status)) {
        const std::string name = entry.path().filename().string();
        // The prefix and the six characters mkostemp adds, nothing else.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        // is_regular_file follows links, so symlinks are excluded first.
        if (entry.is_symlink(status) || !entry.is_regular_file(status)) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace foundation
