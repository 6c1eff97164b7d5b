// What foundation::Process costs, each against a floor measured in the same run:
//   spawn: start /bin/true with its input and output on pipes and wait for it (Process::start + wait),
//          against posix_spawn + waitpid of the same with the same pipes, written without our code;
//   memory sample: one look at a group's resident memory (its members and the processes started since
//          the last look), against reading the child's own /proc/PID/statm once.
//   process_bench
#include "RatioReporter.hpp"

#include "foundation/Process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy, so sorting leaves the caller's samples in order. The vector must not be empty; 301
// samples give index 150, the exact middle, and an even count gives the upper of the two middle
// values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The body's result is dropped, so a body that can fail reports through a captured variable, as
// fine does in main.
template <typename Body>
double microseconds(Body&& body) {
    const auto started = Clock::now();
    body();
    return std::chrono::duration<double, std::micro>(Clock::now() - started).count();
}

bool spawnFloor() {
    int in[2], out[2];
    // Close-on-exec drops all four original ends in the child. The copies that dup2 makes on 0 and
    // 1 do not inherit the flag, so they alone survive.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent can close its ends before waiting because /bin/true neither reads nor writes.
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    int status = 0;
    return failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}

bool spawnOurs() {
    foundation::Process::Options options;
    options.arguments = {"/bin/true"};
    options.input = foundation::Process::Stream::pipe();
    options.output = foundation::Process::Stream::pipe();
    auto process = foundation::Process::start(options);
    return process && process->wait()->exited();
}

std::size_t processesOnTheMachine() {
    std::size_t count = 0;
    if (DIR* proc = opendir("/proc")) {
        // Process directories are named by PID, which has no leading zero, so the first character
        // is enough to tell them from the other entries.
        while (const dirent* entry = readdir(proc))
            if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') ++count;
        closedir(proc);
    }
    return count;
}

}  // namespace

int main() {
    constexpr int runs = 301;
    RatioReporter report;
    bool fine = true;
    report.pairs("Process spawn and wait, piped", "posix_spawn + waitpid", RatioReporter::noAim, runs, [&] {
        // The spawn stands left of && so that it still runs after an earlier failure; one failure
        // in any run keeps fine false.
        const double ours = microseconds([&] { fine = spawnOurs() && fine; });
        return RatioReporter::Pair{ours, microseconds([&] { fine = spawnFloor() && fine; })};
    });
    if (!fine) {
        std::fprintf(stderr, "process_bench: /bin/true did not run\n");
        return 2;
    }

    foundation::Process::Options options;
    // The child has to outlive the whole sampling loop, since both measurements look at it while
    // it runs.
    options.arguments = {"sleep", "60"};
    auto sleeper = foundation::Process::start(options);
    if (!sleeper) {
        std::fprintf(stderr, "process_bench: %s\n", sleeper.reason().c_str());
        return 1;
    }
    const std::string statm = "/proc/" + std::to_string(sleeper->pid()) + "/statm";
    std::vector<double> sample, ownOnly;
    for (int i = 0; i < runs; ++i) {
        sample.push_back(microseconds([&] { (void)sleeper->residentBytes(); }));
        // Opening and closing the file are timed along with the read, and the text is not parsed.
        // Both samples are taken in the same pass, so a change in the machine's load touches both.
        ownOnly.push_back(microseconds([&] {
            char text[256];
            const int fd = open(statm.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                (void)!read(fd, text, sizeof text);
                close(fd);
            }
        }));
    }
    // Counted after the loop, so walking /proc adds nothing to the timings.
    const std::size_t processes = processesOnTheMachine();
    report.info("group memory sample", median(sample));
    // The median is in microseconds and 10 ms is 10000 of them, so the percentage is median /
    // 10000 * 100, or median / 100: a 50 microsecond sample prints 0.50%.
    report.info("one statm read", median(ownOnly));
    std::printf("      %zu processes on the machine, none of them read; at one sample per 10 ms: %.2f%% of a core\n", processes,
                median(sample) / 100.0);
    return report.exitCode();
}
