#pragma once

// A child process run from a program, and everything it takes to keep it in hand: the pipes to it, its
// process group, waits with a deadline, the kill and the reaping.
//
//   foundation::Process::Options options;
//   options.arguments = {"/usr/bin/sort", "-r"};
//   options.input = options.output = foundation::Process::Stream::pipe();
//   auto sorted = foundation::Process::run(options, "b\na\n", std::chrono::seconds(5));
//   // sorted->status.exitCode() == 0, sorted->output == "b\na\n"
//
// The rules it keeps:
// - By default the child leads a process group of its own, and the group ends with it: when the child
//   ends, is killed, or its Process is destroyed, every process still in the group gets SIGKILL before
//   the child is reaped (so its number cannot have been reused). A process that leaves the group (setsid,
//   setpgid) leaves this control too.
// - By default the kernel kills the child (SIGKILL) when the thread that started it ends, the host's
//   death included; start a child from a thread that lives as long as the child should. A child whose
//   starter is already gone by the time it runs ends at once. The death signal reaches the child only,
//   not what it starts in turn.
// - The child gets no descriptor of the caller's but its three standard streams: everything else is
//   closed on exec, whoever opened it. Its signal mask is empty and every signal has its default action.
// - The caller's ends of the pipes are non-blocking and close-on-exec. Writing to a child that no longer
//   reads gives EPIPE, never SIGPIPE. Waits are event-driven (a pidfd, a poll on the pipes): a child that
//   ends or answers is seen at once.
// - A Process is used from one thread at a time.

#include "foundation/FileDescriptor.hpp"
#include "foundation/GroupMemory.hpp"
#include "foundation/Result.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class Process {
public:
    using Clock = std::chrono::steady_clock;

    // Where one of the child's standard streams comes from or goes to.
    class Stream {
    public:
        static Stream inherit() { return Stream(Kind::inherit, -1); }  // the caller's own
        static Stream null() { return Stream(Kind::null, -1); }        // /dev/null
        static Stream pipe() { return Stream(Kind::pipe, -1); }        // a pipe to the caller: input(), output(), error()
        // A descriptor of the caller's (a file, a socket, a pipe end), duplicated for the child; the
        // caller keeps it and may close it once start returns.
        static Stream descriptor(int fd) { return Stream(Kind::descriptor, fd); }

        enum class Kind { inherit, null, pipe, descriptor };
        Kind kind() const { return kind_; }
        int fd() const { return fd_; }

    private:
        Stream(Kind kind, int fd) : kind_(kind), fd_(fd) {}
        Kind kind_;
        int fd_;
    };

    struct Options {
        // arguments[0] is the program: a path, or a bare name searched in PATH.
        std::vector<std::string> arguments;
        // Set in (or replaced in) the caller's environment; with clearEnvironment, the whole environment.
        std::map<std::string, std::string> environment;
        bool clearEnvironment = false;
        std::filesystem::path workingDirectory;  // empty: the caller's
        Stream input = Stream::null();
        Stream output = Stream::inherit();
        Stream error = Stream::inherit();
        bool ownGroup = true;       // leads a new process group that ends with it (see above)
        bool dieWithParent = true;  // killed when the starting thread ends (see above)
    };

    // How a child ended, from its wait status.
    struct Status {
        int raw = 0;  // as waitpid gives it
        bool exited() const;
        int exitCode() const;  // for an exited child
        bool signaled() const;
        int signal() const;  // for a signaled child
        // The exit code, or 128 + the signal, as a shell reports it.
        int code() const;
        // "exited with status 3", "was killed by signal Killed".
        std::string describe() const;
    };

    // What run or communicate collected.
    struct Outcome {
        Status status;
        std::string output;  // for Stream::pipe
        std::string error;   // for Stream::pipe
        bool timedOut = false;  // the deadline passed and the group was killed
    };

    // Starts the program. It is running (or has already ended) when this returns; a failure, with its
    // reason, when it could not be started (no such program, not executable, no descriptors).
    static Result<Process> start(const Options& options);

    // Starts the program, then communicate(input, timeLimit).
    static Result<Outcome> run(const Options& options, std::string_view input,
                               std::optional<Clock::duration> timeLimit);

    pid_t pid() const { return pid_; }
    // The caller's ends of the pipes (empty for streams that are not Stream::pipe). Closing input() is
    // the child's end of input.
    FileDescriptor& input() { return input_; }
    FileDescriptor& output() { return output_; }
    FileDescriptor& error() { return error_; }
    // Becomes readable (POLLIN) when the child ends, for callers that poll on their own; -1 on kernels
    // without pidfds.
    int exitDescriptor() const { return exitFD_.get(); }

    // True once the child has ended, without waiting (it may not have been reaped yet).
    bool hasEnded() const;
    // Waits for the child to end, until deadline at most. When it has ended, the rest of its group is
    // killed, it is reaped and its status returned; nothing while it is still running at the deadline.
    std::optional<Status> wait(std::optional<Clock::time_point> deadline = std::nullopt);
    // Kills the group (or the child, without a group of its own) with SIGKILL and reaps the child. The
    // status it ended with; the same status when it had already been reaped.
    Status kill();
    // The status once the child has been reaped.
    std::optional<Status> status() const { return status_; }

    // The resident memory of every live process in the child's group, summed (pages a process shares
    // with another count for each), in bytes; the child's own without a group. Nothing once reaped.
    // It reads /proc for the group's members and for the processes started since the previous call
    // (GroupMemory.hpp), not for every process on the machine.
    std::optional<std::size_t> residentBytes() const;

    // Writes input to the child's input pipe and closes it, reads its output and error pipes to the end,
    // and waits for it: all at once, so neither side can block the other however much either sends.
    // At the deadline the group is killed and what was read so far is returned, with timedOut set.
    // Input the child does not read is dropped.
    Outcome communicate(std::string_view input, std::optional<Clock::time_point> deadline = std::nullopt);

    // Kills and reaps the child (and its group) if it is still there.
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

private:
    Process() = default;
    void reap();
    void endGroup() const;

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    FileDescriptor exitFD_;
    FileDescriptor input_;
    FileDescriptor output_;
    FileDescriptor error_;
    std::optional<Status> status_;
    mutable std::optional<GroupMemory> groupMemory_;  // made at the first sample of the group
};

// Writes what fd takes now of data (all of it on a blocking descriptor), retrying on EINTR; -1 with errno
// as write leaves it otherwise. A pipe with no reader gives EPIPE, never SIGPIPE, whatever the process's
// SIGPIPE disposition.
long writeWithoutSignal(int fd, const void* data, std::size_t size);

}  // namespace foundation
