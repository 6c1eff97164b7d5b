#include "foundation/GroupMemory.hpp"

#include "foundation/FileDescriptor.hpp"
#include "foundation/Handle.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace foundation {
namespace {

// Numbers looked at again at every sample, below the last one looked at: the kernel hands a number out
// a moment before the new process shows in /proc.
constexpr pid_t settling = 8;
// More new numbers than this since the last sample, and one listing of /proc is cheaper than looking
// at each.
constexpr pid_t mostToLookAt = 4096;

// The fields of /proc/PID/stat this needs.
struct ProcStat {
    char state = '?';
    long long group = -1;
    long long residentPages = 0;
};

// Reads the start of the small file path (relative to folderFD) into text, NUL-terminated: false when it
// cannot be opened or read, or is empty.
bool readSmallFile(int folderFD, const char* path, char* text, std::size_t size) {
    const FileDescriptor file(::openat(folderFD, path, O_RDONLY | O_CLOEXEC));
    if (!file) return false;
    ssize_t got;
    do got = ::read(file.get(), text, size - 1);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    text[got] = '\0';
    return true;
}

std::optional<ProcStat> readProcStat(int procFD, const char* pid) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/stat", pid);
    char text[1024];
    if (!readSmallFile(procFD, path, text, sizeof text)) return std::nullopt;
    // The command name (field 2) is in parentheses and may hold anything, spaces and ')' included: the
    // fields after it start after its last ')'.
    const char* cursor = std::strrchr(text, ')');
    if (cursor == nullptr) return std::nullopt;
    ++cursor;
    ProcStat stat;
    for (int field = 3; field <= 24; ++field) {
        while (*cursor == ' ') ++cursor;
        if (*cursor == '\0') return std::nullopt;
        if (field == 3) stat.state = *cursor;
        if (field == 5) stat.group = std::strtoll(cursor, nullptr, 10);
        if (field == 24) stat.residentPages = std::strtoll(cursor, nullptr, 10);
        while (*cursor != ' ' && *cursor != '\0') ++cursor;
    }
    return stat;
}

std::optional<ProcStat> readProcStat(int procFD, pid_t pid) {
    char name[24];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
    return readProcStat(procFD, name);
}

bool isLive(const ProcStat& stat) { return stat.state != 'Z' && stat.state != 'X' && stat.state != 'x'; }

std::size_t bytes(long long pages) {
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

// The number the kernel handed out last in this process's namespace.
std::optional<pid_t> lastNumberHandedOut() {
    char text[32];
    if (!readSmallFile(AT_FDCWD, "/proc/sys/kernel/ns_last_pid", text, sizeof text)) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || value <= 0) return std::nullopt;
    return static_cast<pid_t>(value);
}

}  // namespace

GroupMemory::GroupMemory(pid_t leader) : group_(leader), lookedThrough_(leader), members_{leader} {}

std::optional<std::size_t> GroupMemory::residentBytes() {
    FileDescriptor proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) return std::nullopt;
    const auto last = lastNumberHandedOut();
    // Wrapped around (numbers start again from a low one), too many to look at, or unknown.
    if (!last || *last < lookedThrough_ || *last - lookedThrough_ > mostToLookAt)
        return fullScan(std::move(proc), last.value_or(lookedThrough_));

    std::size_t total = 0;
    std::erase_if(members_, [&](pid_t member) {
        const auto stat = readProcStat(proc.get(), member);
        if (!stat || stat->group != group_ || !isLive(*stat)) return true;
        total += bytes(stat->residentPages);
        return false;
    });
    for (pid_t pid = std::max<pid_t>(1, lookedThrough_ - settling + 1); pid <= *last; ++pid) {
        if (std::find(members_.begin(), members_.end(), pid) != members_.end()) continue;
        const auto stat = readProcStat(proc.get(), pid);
        if (!stat || stat->group != group_ || !isLive(*stat)) continue;
        members_.push_back(pid);
        total += bytes(stat->residentPages);
    }
    lookedThrough_ = *last;
    return total;
}

std::optional<std::size_t> GroupMemory::fullScan(FileDescriptor proc, pid_t last) {
    const Handle<DIR, ::closedir> listing(::fdopendir(proc.get()));
    if (!listing) return std::nullopt;
    const int procFD = proc.release();  // the listing has taken the descriptor over and closes it
    members_.clear();
    std::size_t total = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const auto stat = readProcStat(procFD, entry->d_name);
        if (!stat || stat->group != group_ || !isLive(*stat)) continue;
        members_.push_back(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
        total += bytes(stat->residentPages);
    }
    lookedThrough_ = last;
    return total;
}

std::optional<std::size_t> GroupMemory::ofProcess(pid_t pid) {
    const FileDescriptor proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) return std::nullopt;
    const auto stat = readProcStat(proc.get(), pid);
    if (!stat) return std::nullopt;
    return isLive(*stat) ? bytes(stat->residentPages) : 0;
}

}  // namespace foundation
