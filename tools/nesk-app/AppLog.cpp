/*
 * Appends one stamped line per call to a log file under the user's state folder. write asks path
 * for the place, makes the folder, opens the file and builds the line in memory before writing it.
 * With no usable place or no open file it returns quietly, as callers get no result to check.
 */
#include "AppLog.hpp"

#include "foundation/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace nesk::app {

std::optional<std::filesystem::path> AppLog::path() {
    // XDG base directories: a relative or empty XDG_STATE_HOME is ignored.
    std::filesystem::path root;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        root = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        root = std::filesystem::path(home) / ".local" / "state";
    else
        return std::nullopt;
    return root / "nesk-app" / "nesk-app.log";
}

void AppLog::write(std::string_view message) {
    const auto file = path();
    if (!file) return;
    std::error_code ignored;
    std::filesystem::create_directories(file->parent_path(), ignored);
    ::chmod(file->parent_path().c_str(), 0700);
    // O_NOFOLLOW makes the open fail when the log file itself is a symbolic link; the mode 0600
    // counts only when the file is created.
    const foundation::FileDescriptor log(::open(file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!log) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(stamp) + " " + std::to_string(::getpid()) + " ";
    // Line breaks in the message become spaces, so one call stays one line.
    for (const char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    // One write with O_APPEND: lines of processes writing at once never interleave.
    [[maybe_unused]] const auto written = ::write(log.get(), line.data(), line.size());
}

}  // namespace nesk::app
