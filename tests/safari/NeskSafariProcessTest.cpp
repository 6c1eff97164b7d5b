// The NeskSafari program as the browser runs it: standard input and output, the caller's origin as its
// first argument, an exit status when the browser closes the input.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "FrameBytes.hpp"

using framebytes::contentsOf;
using framebytes::frame;
using framebytes::header;
using framebytes::memoryFileWith;

namespace {

struct Exit {
    int status = -1;  // the exit status, or -1 when the program did not exit by itself
    std::string output;
};

// Runs NeskSafari with stdin from in and stdout to out, as the browser starts it.
int spawnNeskSafari(int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not inherit close-on-exec, so the program keeps its input and
    // output even when the originals are pipes that close at exec.
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    std::string program = NESK_SAFARI_PROGRAM;
    std::string origin = "chrome-extension://gfnceeeefdlnffldnglmfmkdemmhkcej/";
    char* argv[] = {program.data(), origin.data(), nullptr};
    pid_t child = -1;
    // posix_spawn gives back an error number and leaves errno alone, so 0 is the only success.
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : -1;
}

// Gives -1 when the wait fails or a signal ended the child. A real exit status lies between 0 and
// 255, so the two cannot be confused.
int waitFor(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

Exit runNeskSafari(const std::string& input) {
    const int in = memoryFileWith(input);
    const int out = memoryFileWith("");
    Exit result;
    const pid_t child = spawnNeskSafari(in, out);
    if (child > 0) {
        result.status = waitFor(child);
        // Read only after the child has ended, when its output is complete.
        result.output = contentsOf(out);
    }
    close(in);
    close(out);
    return result;
}

}  // namespace

TEST(NeskSafariProcess, AnswersEveryCompleteRequestWithAnEmptyListAndExitsZero) {
    const std::string empty = frame("[]");
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    // Each complete message earns one "[]" frame, whatever is in it: the second case of several
    // messages has four, among them one of length 0 and one that is not JSON, so four frames are
    // expected. A header that promises 100 bytes and brings one is not answered, nor is one that
    // promises 4294967280.
    const std::vector<Case> cases = {
        {"the browser closes the input at once", "", ""},
        {"one empty object", frame("{}"), empty},
        {"messages of every shape", frame("{}") + header(0) + frame(R"({"text":"zażółć"})") + frame("not json"),
         empty + empty + empty + empty},
        {"a 512 KiB message", frame(R"({"t":")" + std::string(512 << 10, 'x') + R"("})"), empty},
        {"a stream ending in a cut-off request", frame("{}") + header(100) + "{", empty},
        {"a length beyond any browser's, never sent", header(0xfffffff0u) + "{}", ""},
    };
    for (const auto& c : cases) {
        const Exit run = runNeskSafari(c.input);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
    }
}

TEST(NeskSafariProcess, ExitsZeroWhenTheBrowserStopsReadingReplies) {
    int toHost[2];
    int fromHost[2];
    // Without close-on-exec the child would inherit toHost[1] as well, and its input would never
    // end while it held that write end itself.
    ASSERT_EQ(pipe2(toHost, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromHost, O_CLOEXEC), 0);
    const pid_t child = spawnNeskSafari(toHost[0], fromHost[1]);
    ASSERT_GT(child, 0);
    close(toHost[0]);
    close(fromHost[1]);
    close(fromHost[0]);  // nobody reads the replies any more

    // Ignored only after the child has started, because an ignored signal stays ignored across
    // exec and the program would then not be tested with its own handling. The test needs it for
    // itself: the child may be gone while requests are still being written.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const std::string request = frame("{}");
    // Stops early once a write fails, which means that the program has already left.
    for (int i = 0; i < 64 && write(toHost[1], request.data(), request.size()) > 0; ++i) {
    }
    // Ends the input for a child that is still reading; without this the wait below could last
    // forever.
    close(toHost[1]);
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(waitFor(child), 0) << "ended by a signal or with a failure status";
}
