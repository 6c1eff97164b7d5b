#include "foundation/Process.hpp"

#include "foundation/GroupMemory.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace foundation {
namespace {

using Clock = Process::Clock;

// What the child was doing when starting it failed.
enum class Step : int { group, deathSignal, streams, directory, exec };

std::string describeStep(Step step, const std::string& program, const std::filesystem::path& directory) {
    switch (step) {
        case Step::group: return "cannot start " + program + ": cannot give it a process group";
        case Step::deathSignal: return "cannot start " + program + ": cannot give it a death signal";
        case Step::streams: return "cannot start " + program + ": cannot set up its standard streams";
        case Step::directory: return "cannot start " + program + " in " + directory.string();
        case Step::exec: return "cannot run " + program;
    }
    return "cannot start " + program;
}

// The program to run: arguments[0] itself when it names a path, else the first executable file of that
// name in PATH. Nothing, with errno set, when there is none.
std::optional<std::string> resolveProgram(const std::string& name, const Process::Options& options) {
    if (name.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) return name;
    std::string path;
    if (const auto set = options.environment.find("PATH"); set != options.environment.end()) path = set->second;
    else if (const char* inherited = options.clearEnvironment ? nullptr : std::getenv("PATH")) path = inherited;
    else path = "/usr/local/bin:/usr/bin:/bin";
    int firstError = ENOENT;
    for (std::size_t begin = 0; begin <= path.size();) {
        const std::size_t end = std::min(path.find(':', begin), path.size());
        const std::string directory = end == begin ? "." : path.substr(begin, end - begin);
        const std::string candidate = directory + "/" + name;
        struct stat info{};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            firstError = EACCES;
        }
        begin = end + 1;
    }
    errno = firstError;
    return std::nullopt;
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A close-on-exec copy of fd numbered 3 or above, so that putting the child's streams in place (onto 0,
// 1 and 2) can never overwrite another stream's source.
FileDescriptor highCopy(int fd) { return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

#if defined(__GNUC__) || defined(__clang__)
#define NESK_NOT_INSTRUMENTED __attribute__((no_sanitize("address", "thread", "undefined"), noinline))
#else
#define NESK_NOT_INSTRUMENTED
#endif

// Everything the child needs between its start and exec, made beforehand by the caller.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* directory;  // null: stay
    int sources[3];         // put in place as 0, 1 and 2; -1: inherited
    pid_t parent;
    int highestFD;
    bool ownGroup;
    bool dieWithParent;
    // Written by the child when it cannot go on: the caller reads them once the child has exec'd or ended.
    int failedStep;
    int failedError;
};

// The child's side. It runs in the caller's memory (the caller is suspended until it calls exec or
// ends), on a stack of its own: it makes system calls directly and writes nothing but its own stack and
// the plan's failure fields, so that neither a sanitizer's interceptors nor any state of the caller's
// (locks, errno aside) is touched.
// Marked hot: it runs in the child between its start and exec, where no profile of the hot path reaches.
NESK_NOT_INSTRUMENTED __attribute__((hot)) int runChild(void* argument) {
    ChildPlan& plan = *static_cast<ChildPlan*>(argument);
    int step = static_cast<int>(Step::group);
    if (plan.ownGroup && ::syscall(SYS_setpgid, 0, 0) != 0) goto failed;
    if (plan.dieWithParent) {
        step = static_cast<int>(Step::deathSignal);
        if (::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) goto failed;
        // The starter may have ended before the death signal was set: then nobody would send it.
        if (::syscall(SYS_getppid) != plan.parent) ::syscall(SYS_exit_group, 127);
    }
    {
        // Every signal was blocked by the caller before the child started. Each gets its default action
        // (the kernel's sigaction with every field zero: SIG_DFL, no flags, an empty mask) before any is
        // let through, so that no handler of the caller's can run here.
        const unsigned long zeroAction[8] = {};
        const unsigned long noSignals = 0;
        for (int number = 1; number < NSIG; ++number)
            if (number != SIGKILL && number != SIGSTOP) ::syscall(SYS_rt_sigaction, number, zeroAction, nullptr, sizeof noSignals);
        ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &noSignals, nullptr, sizeof noSignals);
    }
    step = static_cast<int>(Step::streams);
    for (int stream = 0; stream < 3; ++stream)
        if (plan.sources[stream] >= 0 && ::syscall(SYS_dup3, plan.sources[stream], stream, 0) < 0) goto failed;
    // Whatever else is open, whoever opened it and however, closes on exec.
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
        for (int fd = 3; fd < plan.highestFD; ++fd) ::syscall(SYS_fcntl, fd, F_SETFD, FD_CLOEXEC);
    step = static_cast<int>(Step::directory);
    if (plan.directory != nullptr && ::syscall(SYS_chdir, plan.directory) != 0) goto failed;
    step = static_cast<int>(Step::exec);
    ::syscall(SYS_execve, plan.program, plan.argv, plan.envp);
failed:
    plan.failedError = errno;
    plan.failedStep = step;
    ::syscall(SYS_exit_group, 127);
    return 127;
}

int remainingMilliseconds(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = *deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up, so that a wait never ends just short of its deadline and spins.
    return static_cast<int>(std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1 << 30));
}

}  // namespace

long writeWithoutSignal(int fd, const void* data, std::size_t size) {
    // SIGPIPE is blocked in this thread around the write; one it raises is taken off again before the
    // mask is restored, unless one was pending already.
    sigset_t pipeSignal, previousMask, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    ssize_t written;
    do written = ::write(fd, data, size);
    while (written < 0 && errno == EINTR);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = writeError;
    return written;
}

bool Process::Status::exited() const { return WIFEXITED(raw); }
int Process::Status::exitCode() const { return WEXITSTATUS(raw); }
bool Process::Status::signaled() const { return WIFSIGNALED(raw); }
int Process::Status::signal() const { return WTERMSIG(raw); }
int Process::Status::code() const { return signaled() ? 128 + signal() : exitCode(); }

std::string Process::Status::describe() const {
    if (exited()) return "exited with status " + std::to_string(exitCode());
    if (signaled()) {
        const char* name = strsignal(signal());
        return std::string("was killed by signal ") + (name ? name : std::to_string(signal()).c_str());
    }
    return "ended";
}

Result<Process> Process::start(const Options& options) {
    const std::string name = options.arguments.empty() ? std::string() : options.arguments.front();
    const auto failed = [](const std::string& what) { return Failure{what + ": " + std::strerror(errno)}; };
    const auto program = resolveProgram(name, options);
    if (!program) return failed("cannot run " + name);

    // Everything the child needs is made now: after fork it only makes system calls.
    std::vector<std::string> argumentTexts = options.arguments;
    std::vector<char*> argv;
    for (auto& argument : argumentTexts) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The caller's environment as it stands, less the variables the options set, then those.
    std::vector<std::string> setTexts;
    setTexts.reserve(options.environment.size());
    for (const auto& [variable, value] : options.environment) setTexts.push_back(variable + "=" + value);
    std::vector<char*> envp;
    if (!options.clearEnvironment) {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const auto equals = text.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string_view variable = text.substr(0, equals);
            const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                              [&](const auto& set) { return set.first == variable; });
            if (!replaced) envp.push_back(*entry);
        }
    }
    for (auto& entry : setTexts) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string directory = options.workingDirectory.string();

    Process process;
    // The child's three streams: a source descriptor (3 or above) to put in place, or -1 to inherit.
    std::array<FileDescriptor, 3> sources;
    FileDescriptor null;
    const Stream streams[3] = {options.input, options.output, options.error};
    FileDescriptor* parentEnds[3] = {&process.input_, &process.output_, &process.error_};
    for (int stream = 0; stream < 3; ++stream) {
        switch (streams[stream].kind()) {
            case Stream::Kind::inherit: break;
            case Stream::Kind::null:
                if (!null) null = FileDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC));
                if (!null) return failed("cannot start " + name + ": cannot open /dev/null");
                sources[stream] = highCopy(null.get());
                break;
            case Stream::Kind::pipe: {
                auto pipe = FileDescriptor::pipe();
                if (!pipe) return failed("cannot start " + name + ": cannot make a pipe");
                FileDescriptor& childEnd = stream == 0 ? pipe->read : pipe->write;
                FileDescriptor& parentEnd = stream == 0 ? pipe->write : pipe->read;
                sources[stream] = highCopy(childEnd.get());
                if (!setNonBlocking(parentEnd.get())) return failed("cannot start " + name);
                *parentEnds[stream] = std::move(parentEnd);
                break;
            }
            case Stream::Kind::descriptor: sources[stream] = highCopy(streams[stream].fd()); break;
        }
        if (streams[stream].kind() != Stream::Kind::inherit && !sources[stream])
            return failed("cannot start " + name + ": cannot set up its standard streams");
    }
    rlimit openFiles{};
    ChildPlan plan{};
    plan.program = program->c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.directory = directory.empty() ? nullptr : directory.c_str();
    for (int stream = 0; stream < 3; ++stream) plan.sources[stream] = sources[stream].get();
    plan.parent = ::getpid();
    plan.highestFD = ::getrlimit(RLIMIT_NOFILE, &openFiles) == 0 && openFiles.rlim_cur != RLIM_INFINITY
                         ? static_cast<int>(std::min<rlim_t>(openFiles.rlim_cur, 1 << 20))
                         : 1 << 16;
    plan.ownGroup = options.ownGroup;
    plan.dieWithParent = options.dieWithParent;
    plan.failedStep = -1;

    // The child shares this memory until it calls exec (CLONE_VM | CLONE_VFORK, as posix_spawn does):
    // nothing is copied, so starting costs the same however large this process is.
    constexpr std::size_t stackSize = 64 * 1024;
    void* stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return failed("cannot start " + name);
    // No signal handler of the caller's may run in the child: every signal stays blocked from before the
    // child starts until it has reset every disposition.
    sigset_t all, callerMask;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &callerMask);
    const pid_t pid = ::clone(runChild, static_cast<char*>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    ::munmap(stack, stackSize);
    if (pid < 0) {
        errno = cloneError;
        return failed("cannot start " + name);
    }
    process.pid_ = pid;
    process.ownGroup_ = options.ownGroup;
    for (auto& source : sources) source.reset();
    if (plan.failedStep >= 0) {
        process.kill();
        errno = plan.failedError;
        return failed(describeStep(static_cast<Step>(plan.failedStep), name, options.workingDirectory));
    }
    // Not reaped yet, so the number is still this child's.
    process.exitFD_ = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return process;
}

Result<Process::Outcome> Process::run(const Options& options, std::string_view input,
                                      std::optional<Clock::duration> timeLimit) {
    auto process = start(options);
    if (!process) return process.failure();
    return process->communicate(input, timeLimit ? std::optional(Clock::now() + *timeLimit) : std::nullopt);
}

bool Process::hasEnded() const {
    if (status_) return true;
    if (pid_ < 0) return true;
    if (exitFD_) {
        pollfd exit{exitFD_.get(), POLLIN, 0};
        return ::poll(&exit, 1, 0) > 0;
    }
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

void Process::endGroup() const {
    // The child is not reaped yet, so its number (the group's) cannot have been reused. The child itself
    // is named too, in case it never got as far as leading its group.
    if (ownGroup_) ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
}

void Process::reap() {
    if (ownGroup_) ::kill(-pid_, SIGKILL);
    int raw = 0;
    pid_t reaped;
    do reaped = ::waitpid(pid_, &raw, 0);
    while (reaped < 0 && errno == EINTR);
    // Reaped elsewhere (SIGCHLD ignored, a wait for any child): its status is lost.
    status_ = Status{reaped == pid_ ? raw : W_EXITCODE(255, 0)};
    exitFD_.reset();
}

std::optional<Process::Status> Process::wait(std::optional<Clock::time_point> deadline) {
    if (status_ || pid_ < 0) return status_;
    for (;;) {
        if (hasEnded()) {
            reap();
            return status_;
        }
        const int waitMs = remainingMilliseconds(deadline);
        if (waitMs == 0) return std::nullopt;
        if (exitFD_) {
            pollfd exit{exitFD_.get(), POLLIN, 0};
            ::poll(&exit, 1, waitMs);
        } else {
            // Without a pidfd: look again every millisecond.
            ::usleep(1000);
        }
    }
}

Process::Status Process::kill() {
    if (!status_ && pid_ >= 0) {
        endGroup();
        reap();
    }
    return status_.value_or(Status{});
}

std::optional<std::size_t> Process::residentBytes() const {
    if (status_ || pid_ < 0) return std::nullopt;
    if (!ownGroup_) return GroupMemory::ofProcess(pid_);
    if (!groupMemory_) groupMemory_.emplace(pid_);
    return groupMemory_->residentBytes();
}

Process::Outcome Process::communicate(std::string_view input, std::optional<Clock::time_point> deadline) {
    Outcome result;
    std::size_t written = 0;
    if (input_ && input.empty()) input_.reset();
    bool ended = status_.has_value() || pid_ < 0;
    char chunk[64 * 1024];
    const auto drain = [&](FileDescriptor& from, std::string& into) {
        // Reads what is there now; closes at the end of the stream or when it fails.
        for (;;) {
            const ssize_t got = ::read(from.get(), chunk, sizeof chunk);
            if (got > 0) {
                into.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) return;
            from.reset();
            return;
        }
    };
    while (input_ || output_ || error_ || !ended) {
        int waitMs = remainingMilliseconds(deadline);
        if (waitMs == 0) {
            kill();
            result.timedOut = true;
            break;
        }
        // Without a pidfd, the end of the child is looked for every 10 ms.
        if (!ended && !exitFD_) waitMs = waitMs < 0 ? 10 : std::min(waitMs, 10);
        pollfd fds[4] = {{input_.get(), POLLOUT, 0},
                         {output_.get(), POLLIN, 0},
                         {error_.get(), POLLIN, 0},
                         {ended ? -1 : exitFD_.get(), POLLIN, 0}};
        if (::poll(fds, 4, waitMs) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) {
            const long sent = writeWithoutSignal(input_.get(), input.data() + written, input.size() - written);
            if (sent > 0) written += static_cast<std::size_t>(sent);
            else if (errno != EAGAIN) input_.reset();  // it stopped reading: the rest is dropped
            if (written == input.size()) input_.reset();
        }
        if (fds[1].revents != 0) drain(output_, result.output);
        if (fds[2].revents != 0) drain(error_, result.error);
        if (!ended && (fds[3].revents != 0 || !exitFD_) && hasEnded()) {
            // Ending the group closes every other writer of the pipes.
            wait();
            ended = true;
            input_.reset();
        }
    }
    // After a kill: what is left in the pipes.
    if (output_) drain(output_, result.output);
    if (error_) drain(error_, result.error);
    output_.reset();
    error_.reset();
    input_.reset();
    result.status = kill();
    return result;
}

Process::~Process() {
    if (pid_ >= 0 && !status_) kill();
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), ownGroup_(other.ownGroup_), exitFD_(std::move(other.exitFD_)),
      input_(std::move(other.input_)), output_(std::move(other.output_)), error_(std::move(other.error_)),
      status_(std::exchange(other.status_, std::nullopt)), groupMemory_(std::exchange(other.groupMemory_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (pid_ >= 0 && !status_) kill();
        pid_ = std::exchange(other.pid_, -1);
        ownGroup_ = other.ownGroup_;
        exitFD_ = std::move(other.exitFD_);
        input_ = std::move(other.input_);
        output_ = std::move(other.output_);
        error_ = std::move(other.error_);
        status_ = std::exchange(other.status_, std::nullopt);
        groupMemory_ = std::exchange(other.groupMemory_, std::nullopt);
    }
    return *this;
}

}  // namespace foundation
