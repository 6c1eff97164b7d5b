#pragma once

// The resident memory of a process group, kept track of without reading every process on the machine.
//
// Nothing lists a group's members, but every member was started after its leader, so its number was
// handed out after the leader's. The tracker remembers the members it has found and, at each sample,
// looks only at the numbers handed out since the last one (the kernel's last-used number says how far
// that goes): a sample costs the group's size plus the machine's process starts since the previous
// sample, not the number of processes on the machine. When the numbers have wrapped around, or very many
// processes were started in between, or the last-used number cannot be read, it reads every process once
// and goes on from there.
//
//   GroupMemory memory(child);          // the leader of the group, right after it was started
//   auto bytes = memory.residentBytes(); // summed over the live members; nothing when /proc is unreadable

#include "foundation/FileDescriptor.hpp"

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace foundation {

class GroupMemory {
public:
    explicit GroupMemory(pid_t leader);

    // The resident memory of every live process in the group, summed (pages two members share count for
    // each), in bytes.
    std::optional<std::size_t> residentBytes();

    // The resident memory of one process, in bytes: 0 for a zombie, nothing when it is not there.
    static std::optional<std::size_t> ofProcess(pid_t pid);

private:
    std::optional<std::size_t> fullScan(FileDescriptor proc, pid_t last);

    pid_t group_;
    pid_t lookedThrough_;          // every number up to this one (since the leader's) has been looked at
    std::vector<pid_t> members_;   // found so far, the leader first; checked again at every sample
};

}  // namespace foundation
