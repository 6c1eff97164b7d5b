// The NeskSafari program as the browser runs it: standard input and output, the caller's origin as its
// first argument, an exit status when the browser closes the input.
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "support/FrameBytes.hpp"
#include "foundation/Process.hpp"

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
std::optional<foundation::Process> startNeskSafari(int in, int out) {
    foundation::Process::Options options;
    options.arguments = {NESK_SAFARI_PROGRAM, "chrome-extension://gfnceeeefdlnffldnglmfmkdemmhkcej/"};
    options.input = foundation::Process::Stream::descriptor(in);
    options.output = foundation::Process::Stream::descriptor(out);
    auto process = foundation::Process::start(options);
    if (!process) {
        ADD_FAILURE() << process.reason();
        return std::nullopt;
    }
    return std::move(*process);
}

// Its exit status, or -1 when it did not exit by itself within a generous bound.
int waitFor(foundation::Process& process) {
    const auto status = process.wait(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    if (!status || !status->exited()) {
        return -1;
    }
    return status->exitCode();
}

Exit runNeskSafari(const std::string& input) {
    const int in = memoryFileWith(input);
    const int out = memoryFileWith("");
    Exit result;
    if (auto process = startNeskSafari(in, out)) {
        result.status = waitFor(*process);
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
    ASSERT_EQ(pipe2(toHost, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromHost, O_CLOEXEC), 0);
    auto child = startNeskSafari(toHost[0], fromHost[1]);
    ASSERT_TRUE(child);
    close(toHost[0]);
    close(fromHost[1]);
    close(fromHost[0]);  // nobody reads the replies any more

    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const std::string request = frame("{}");
    for (int i = 0; i < 64 && write(toHost[1], request.data(), request.size()) > 0; ++i) {
    }
    close(toHost[1]);
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(waitFor(*child), 0) << "ended by a signal or with a failure status";
}
