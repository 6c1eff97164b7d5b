/*
 * Runs real child programs through Process and checks how they start, what they receive, how data
 * moves and what is left when they end. Tests that need just the final result build options with
 * command() and pass them to runOrFail(). Tests that must act while the child runs call
 * Process::start and use readLine() to wait for a line the child prints, which tells them it has
 * reached a known point, before they sample, signal, wait or destroy. PROCESS_PROBE stands in as
 * the child where a shell can't easily show descriptors, hold memory or start a process through
 * Process itself.
 */
#include "foundation/Process.hpp"
#include "support/ProcessLiveness.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using foundation::Process;
using namespace std::chrono_literals;
using testsupport::processEnds;
using testsupport::processIsGone;

namespace {

// Input keeps the default of Options, so a test that writes to its child must set a pipe for it.
// Output and error are piped so that both can be read back.
Process::Options command(std::vector<std::string> arguments) {
    Process::Options options;
    options.arguments = std::move(arguments);
    options.output = Process::Stream::pipe();
    options.error = Process::Stream::pipe();
    return options;
}

// ASSERT macros can't be used in a function that returns a value, so a failed run is recorded with
// ADD_FAILURE and an empty Outcome goes back; the calling test carries on and may report further
// mismatches. Running into the time limit is not such a failure: tests see it in timedOut.
Process::Outcome runOrFail(const Process::Options& options, std::string_view input = {},
                           std::optional<Process::Clock::duration> timeLimit = 20s) {
    auto result = Process::run(options, input, timeLimit);
    if (!result) {
        ADD_FAILURE() << result.reason();
        return {};
    }
    // The result is a wrapper around the Outcome, so without the move its output, several
    // megabytes in one test, would be copied.
    return std::move(*result);
}

// Reads one line from fd (non-blocking) within a few seconds.
std::string readLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
        // Reading a single byte at a time leaves everything after the newline in the pipe for the
        // next readLine() or communicate().
        const ssize_t got = ::read(fd, &c, 1);
        if (got == 1) {
            if (c == '\n') return line;
            line += c;
        } else if (got == 0) {
            // At the end of the stream an unfinished line is returned as it stands; text without a
            // newline, such as "abc" from cat, arrives this way.
            return line;
        } else {
            // Any read error, not just an empty pipe, is retried until the deadline. After that
            // the caller gets whatever has been gathered, with nothing to mark it as incomplete;
            // where a pid was expected, std::stoi throws on an empty line.
            std::this_thread::sleep_for(1ms);
        }
    }
    return line;
}

}  // namespace

TEST(Process, ReportsHowTheProgramEnded) {
    struct Case {
        const char* script;
        bool exited;
        int exitOrSignal;
        int code;
    };
    // A signal is folded into code() the way shells do it, as 128 plus its number: SIGKILL is 9,
    // so the last row expects 137. The exitOrSignal column is compared with exitCode() or
    // signal(), depending on the exited column.
    const Case cases[] = {
        {"exit 0", true, 0, 0},
        {"exit 3", true, 3, 3},
        {"exit 255", true, 255, 255},
        {"kill -TERM $$", false, SIGTERM, 128 + SIGTERM},
        {"kill -KILL $$", false, SIGKILL, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto result = runOrFail(command({"sh", "-c", c.script}));
        EXPECT_EQ(result.status.exited(), c.exited);
        EXPECT_EQ(c.exited ? result.status.exitCode() : result.status.signal(), c.exitOrSignal);
        EXPECT_EQ(result.status.code(), c.code);
        EXPECT_FALSE(result.timedOut);
    }
    EXPECT_EQ(runOrFail(command({"sh", "-c", "exit 3"})).status.describe(), "exited with status 3");
    EXPECT_EQ(runOrFail(command({"sh", "-c", "kill -KILL $$"})).status.describe(), "was killed by signal Killed");
}

TEST(Process, AProgramThatCannotStartIsAnErrorWithTheReason) {
    const auto scratch = std::filesystem::temp_directory_path() / ("process-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    // A file made by ofstream has no execute bit, so running it is refused although it exists and
    // starts like a script.
    const auto notExecutable = scratch / "not-executable";
    { std::ofstream(notExecutable) << "#!/bin/sh\n"; }
    struct Case {
        std::vector<std::string> arguments;
        std::filesystem::path directory;
        std::string error;
    };
    // The wording tells the two failures apart: "cannot run" means the program itself couldn't be
    // executed, "cannot start ... in" that its working directory couldn't be entered. Naming a
    // folder as the program gives "Permission denied", as for a file without the execute bit.
    const Case cases[] = {
        {{"/nonexistent/program"}, {}, "cannot run /nonexistent/program: No such file or directory"},
        {{"no-such-program-in-path"}, {}, "cannot run no-such-program-in-path: No such file or directory"},
        {{notExecutable.string()}, {}, "cannot run " + notExecutable.string() + ": Permission denied"},
        {{scratch.string()}, {}, "cannot run " + scratch.string() + ": Permission denied"},
        {{}, {}, "cannot run : No such file or directory"},
        {{"sh", "-c", "exit 0"}, "/nonexistent", "cannot start sh in /nonexistent: No such file or directory"},
    };
    for (const auto& c : cases) {
        auto options = command(c.arguments);
        options.workingDirectory = c.directory;
        const auto process = Process::start(options);
        ASSERT_FALSE(process) << c.error;
        EXPECT_EQ(process.reason(), c.error);
    }
    std::filesystem::remove_all(scratch);
}

TEST(Process, ArgumentsEnvironmentAndDirectoryReachTheProgram) {
    // With sh -c the first argument after the script becomes $0, so the second "sh" only fills
    // that place and "two words" is $1. Its space shows that arguments are passed on whole. pwd -P
    // asks for the physical directory instead of trusting an inherited PWD.
    auto options = command({"sh", "-c", R"sh(printf '%s|%s|%s|%s' "$1" "$PROCESS_TEST_SET" "$PROCESS_TEST_KEPT" "$(pwd -P)")sh",
                            "sh", "two words"});
    options.environment = {{"PROCESS_TEST_SET", "set"}};
    options.workingDirectory = "/";
    ::setenv("PROCESS_TEST_KEPT", "kept", 1);
    EXPECT_EQ(runOrFail(options).output, "two words|set|kept|/");

    // A variable the caller has too is replaced, not passed on beside the new value.
    ::setenv("PROCESS_TEST_SET", "inherited", 1);
    auto listing = command({"/usr/bin/env"});
    listing.environment = {{"PROCESS_TEST_SET", "set"}};
    const std::string listed = runOrFail(listing).output;
    // The newlines on both sides make this match a whole line, so another variable has to precede
    // it in the listing.
    EXPECT_NE(listed.find("\nPROCESS_TEST_SET=set\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("PROCESS_TEST_SET=inherited"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\nPROCESS_TEST_KEPT=kept\n"), std::string::npos) << listed;
    ::unsetenv("PROCESS_TEST_SET");

    // The absolute path needs no search through PATH, which the cleared environment no longer
    // holds.
    auto bare = command({"/usr/bin/env"});
    bare.clearEnvironment = true;
    bare.environment = {{"ONLY", "this"}};
    EXPECT_EQ(runOrFail(bare).output, "ONLY=this\n");
    ::unsetenv("PROCESS_TEST_KEPT");
}

// The child fills its error pipe before it reads anything, while the caller is still writing: a caller
// that did one thing at a time would wait on the child and the child on it.
TEST(Process, MovesLargeDataBothWaysAtOnce) {
    // Both directions carry far more than a pipe's usual 64 KiB: 6291456 bytes in and out, and
    // 3000000 on the error pipe. The repeating alphabet makes most lost or swapped pieces visible.
    std::string input(6 << 20, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>('a' + i % 26);
    auto options = command({"sh", "-c", "head -c 3000000 /dev/zero >&2; cat"});
    options.input = Process::Stream::pipe();
    const auto result = runOrFail(options, input);
    EXPECT_EQ(result.status.code(), 0);
    EXPECT_EQ(result.output.size(), input.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of 6 MiB on a
    // mismatch.
    EXPECT_TRUE(result.output == input);
    EXPECT_EQ(result.error, std::string(3000000, '\0'));
}

TEST(Process, APipeClosedOnEitherSideIsAnEndNotASignal) {
    // Input the child never reads is dropped; the caller gets no SIGPIPE (the default action would end
    // this test program).
    ASSERT_EQ(::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    // The shell closes its own input at once, and 4 MiB don't fit in a pipe of the usual size, so
    // the caller can't finish writing before the reader is gone.
    auto ignoring = command({"sh", "-c", "exec 0<&-; exit 4"});
    ignoring.input = Process::Stream::pipe();
    EXPECT_EQ(runOrFail(ignoring, std::string(4 << 20, 'x')).status.code(), 4);

    // Closing input() is the end of the child's input.
    auto cat = command({"cat"});
    cat.input = Process::Stream::pipe();
    auto process = Process::start(cat);
    ASSERT_TRUE(process) << process.reason();
    ASSERT_EQ(foundation::writeWithoutSignal(process->input().get(), "abc", 3), 3);
    // cat ends only when its input does, and that takes closing this write end. It also ends the
    // output, which lets the next readLine() return without a newline.
    process->input().reset();
    EXPECT_EQ(readLine(process->output().get()), "abc");
    const auto status = process->wait(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code(), 0);

    // A write to a pipe nobody reads fails with EPIPE, and leaves no signal pending.
    auto pipe = foundation::FileDescriptor::pipe();
    ASSERT_TRUE(pipe);
    // The write below fails with EPIPE only if no read end is open any more.
    pipe->read.reset();
    errno = 0;
    EXPECT_EQ(foundation::writeWithoutSignal(pipe->write.get(), "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    // A SIGPIPE that was merely blocked during the write would still be pending here, and would
    // strike once unblocked.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Process, TheChildGetsNoDescriptorButItsStreams) {
    // Descriptors opened without close-on-exec, as a library might: still not the child's.
    int leaky[2];
    ASSERT_EQ(::pipe(leaky), 0);
    const int file = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    // The comparison is exact: the leaked pipe ends and file are open in this program throughout
    // the loop, and any that reached the child would show up as extra numbers after 2.
    for (const auto input : {Process::Stream::null(), Process::Stream::pipe(), Process::Stream::inherit()}) {
        auto options = command({PROCESS_PROBE, "fds"});
        options.input = input;
        EXPECT_EQ(runOrFail(options).output, "0 1 2\n");
    }
    ::close(leaky[0]);
    ::close(leaky[1]);
    ::close(file);
}

TEST(Process, DescriptorsOfTheCallerBecomeItsStreams) {
    // mkstemp writes the final name into this array, so it can't be a string literal.
    char name[] = "/tmp/process-tests-XXXXXX";
    const int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    ::unlink(name);
    Process::Options options;
    options.arguments = {"sh", "-c", "echo out; echo err >&2"};
    // Both streams share one open file and therefore one offset, so "err" lands after "out"
    // instead of overwriting it.
    options.output = Process::Stream::descriptor(file);
    options.error = Process::Stream::descriptor(file);
    EXPECT_EQ(runOrFail(options).status.code(), 0);
    char text[64] = {};
    // The child's writes moved the shared offset to the end, hence pread from 0. The two lines are
    // 4 bytes each, 8 together, and the zeroed buffer keeps a terminator for the string
    // comparison.
    EXPECT_EQ(::pread(file, text, sizeof text - 1, 0), 8);
    EXPECT_STREQ(text, "out\nerr\n");
    ::close(file);
}

// However the child ends, what it started in its group ends too.
TEST(Process, TheGroupEndsWithTheChild) {
    enum class End { exits, timeLimit, killed, destroyed };
    for (const End end : {End::exits, End::timeLimit, End::killed, End::destroyed}) {
        SCOPED_TRACE(static_cast<int>(end));
        // The grandchild keeps the output pipe open, as a careless child's child would.
        const char* script = end == End::exits ? "sleep 60 & echo $!; exit 0" : "sleep 60 & echo $!; sleep 60";
        auto started = Process::start(command({"sh", "-c", script}));
        ASSERT_TRUE(started) << started.reason();
        std::optional<Process> process(std::move(*started));  // so that one case can destroy it
        const pid_t grandchild = std::stoi(readLine(process->output().get()));
        // Copied now because the last case destroys the Process before the pid is checked.
        const pid_t child = process->pid();
        switch (end) {
            case End::exits: {
                // The grandchild holds the output pipe open for 60 seconds, so waiting for the end
                // of the output would exceed the limit; the exit of the child has to be enough.
                const auto result = process->communicate({}, std::chrono::steady_clock::now() + 20s);
                EXPECT_FALSE(result.timedOut);
                EXPECT_EQ(result.status.code(), 0);
                break;
            }
            case End::timeLimit: {
                // A wait() that reaches its deadline gives nothing and leaves the child running.
                // communicate() is different: at its deadline it kills, which is why SIGKILL is
                // expected next.
                EXPECT_FALSE(process->wait(std::chrono::steady_clock::now() + 50ms));
                const auto result = process->communicate({}, std::chrono::steady_clock::now() + 200ms);
                EXPECT_TRUE(result.timedOut);
                EXPECT_EQ(result.status.signal(), SIGKILL);
                break;
            }
            case End::killed: EXPECT_EQ(process->kill().signal(), SIGKILL); break;
            case End::destroyed: process.reset(); break;
        }
        EXPECT_TRUE(processEnds(grandchild)) << "the grandchild survived";
        EXPECT_TRUE(processIsGone(child));
    }
}

TEST(Process, ResidentMemoryCountsTheWholeGroup) {
    // A small shell whose child holds 64 MiB.
    constexpr std::size_t held = 64u << 20;
    for (const bool ownGroup : {true, false}) {
        SCOPED_TRACE(ownGroup);
        // PROCESS_PROBE comes right after the script and so is $0. The final wait keeps the shell
        // alive while its child holds the memory.
        auto options = command({"sh", "-c", "\"$0\" hold 64 & echo $!; wait", PROCESS_PROBE});
        options.ownGroup = ownGroup;
        auto process = Process::start(options);
        ASSERT_TRUE(process) << process.reason();
        const pid_t holder = std::stoi(readLine(process->output().get()));
        // The probe prints "held" only after touching its memory; sampling earlier could find
        // pages that aren't resident yet.
        ASSERT_EQ(readLine(process->output().get()), "held");
        const auto resident = process->residentBytes();
        ASSERT_TRUE(resident);
        // Each process's own figure, as the kernel reports it in statm (pages).
        const auto statm = [](pid_t pid) {
            std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
            std::size_t size = 0, pages = 0;
            in >> size >> pages;
            return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        };
        // Without a group of its own only the shell counts, although its child is still running.
        const std::size_t expected = statm(process->pid()) + (ownGroup ? statm(holder) : 0);
        constexpr std::size_t slack = 4u << 20;
        // The slack is added to the left because the figures are unsigned: a shell of 1 MiB minus
        // 4 MiB would wrap round to a huge number. Some slack is needed since the samples are
        // taken at different moments.
        EXPECT_GE(*resident + slack, expected);
        EXPECT_LE(*resident, expected + slack);
        if (ownGroup) EXPECT_GE(*resident, held);
        else EXPECT_LT(*resident, held) << "only the shell itself";
        process->kill();
        EXPECT_FALSE(process->residentBytes());
        if (!ownGroup) ::kill(holder, SIGKILL);  // in this program's group, out of the process's reach
    }
}

// Members that appear after a sample are found by the next one, however many unrelated processes the
// machine started in between, and members that end drop out.
TEST(Process, ResidentMemoryFollowsTheGroupAsItChanges) {
    constexpr std::size_t held = 64u << 20;
    // Each read holds the script until the test sends a newline: the first starts the holder, the
    // second kills and reaps it. The last keeps the shell alive, so that there is still a process
    // to measure after "gone".
    auto options = command({"sh", "-c", "read go; \"$0\" hold 64 & echo $!; read stop; kill $!; wait; echo gone; read end",
                            PROCESS_PROBE});
    options.input = Process::Stream::pipe();
    auto process = Process::start(options);
    ASSERT_TRUE(process) << process.reason();
    const auto alone = process->residentBytes();
    ASSERT_TRUE(alone);
    EXPECT_LT(*alone, held);
    for (int i = 0; i < 20; ++i) runOrFail(command({"true"}));  // numbers handed out to others
    // Sends one byte, whatever the length of the line. ASSERT_EQ leaves only the lambda, so the
    // test goes on after a failed write.
    const auto say = [&](const char* line) { ASSERT_EQ(::write(process->input().get(), line, 1), 1); };
    say("\n");
    // This line is the holder's pid, which isn't needed here; it has to be read to get to "held".
    readLine(process->output().get());
    ASSERT_EQ(readLine(process->output().get()), "held");
    const auto holding = process->residentBytes();
    ASSERT_TRUE(holding);
    EXPECT_GE(*holding, held);
    say("\n");
    ASSERT_EQ(readLine(process->output().get()), "gone");
    const auto after = process->residentBytes();
    ASSERT_TRUE(after);
    EXPECT_LT(*after, held);
}

// The kernel ends a child whose starter dies, unless asked not to.
TEST(Process, AChildDiesWithItsStarter) {
    for (const bool dieWithParent : {true, false}) {
        SCOPED_TRACE(dieWithParent);
        auto starter = Process::start(command({PROCESS_PROBE, "start-sleeper", dieWithParent ? "die" : "stay"}));
        ASSERT_TRUE(starter) << starter.reason();
        const pid_t sleeper = std::stoi(readLine(starter->output().get()));
        ::kill(starter->pid(), SIGKILL);
        // The sleeper can be judged only once its starter is really dead, so the end is awaited
        // first.
        ASSERT_TRUE(starter->wait(std::chrono::steady_clock::now() + 10s));
        if (dieWithParent) {
            EXPECT_TRUE(processEnds(sleeper));
        } else {
            // Still running after 200 ms counts as having survived. Nothing else ends this sleeper
            // early, so the test kills it itself.
            EXPECT_FALSE(processEnds(sleeper, 200ms));
            ::kill(sleeper, SIGKILL);
        }
    }
}
