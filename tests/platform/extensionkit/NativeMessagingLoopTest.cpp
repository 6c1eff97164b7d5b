/*
 * Runs the native messaging loop over in-memory files and pipes that play the browser's two ends.
 * Input is a stream of frames, a length header followed by a body; the loop makes a handler for a
 * request, passes it a context and writes the reply as a frame. The tests compare the reason the
 * loop ended, the bytes it wrote and what the handlers recorded. Handlers are built by a factory
 * and do not outlive the run, so their records live in vectors owned by the test and are reached
 * by reference.
 */
#include "extensionkit/NativeMessagingLoop.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "support/FrameBytes.hpp"
#include "SafariWebExtensionHandler.hpp"
#include "extensionkit/FileDescriptorIO.hpp"
#include "extensionkit/NSExtensionContext.hpp"

using extensionkit::NativeMessagingEnd;
using extensionkit::NativeMessagingLimits;
using extensionkit::NSExtensionContext;
using framebytes::contentsOf;
using framebytes::frame;
using framebytes::header;
using framebytes::memoryFileWith;

namespace {

// What a request handed to its handler: its one message, or nothing when it came without input items.
using Seen = std::optional<std::string>;

// Completes like the real handler, and writes down what each request carried.
class RecordingHandler : public extensionkit::NSExtensionRequestHandling {
public:
    explicit RecordingHandler(std::vector<Seen>& seen) : seen_(seen) {}

    void beginRequest(NSExtensionContext& context) override {
        const auto& items = context.inputItems();
        // A request without input items is stored as an empty optional, which stays distinct from
        // the empty string of a zero-length message.
        seen_.push_back(items.empty() ? Seen{} : Seen{items.front().message});
        context.completeRequestReturningItems({}, nullptr);
    }

private:
    std::vector<Seen>& seen_;
};

// What one run leaves behind: why the loop ended, the raw reply bytes and the messages in order of
// arrival.
struct LoopRun {
    NativeMessagingEnd end;
    std::string output;
    std::vector<Seen> seen;
};

LoopRun runOn(const std::string& input, const NativeMessagingLimits& limits) {
    const int in = memoryFileWith(input);
    const int out = memoryFileWith("");
    // The handlers append to run.seen through a reference while the loop runs, so run has to exist
    // before the loop starts and stay in place until it returns.
    LoopRun run{};
    run.end = extensionkit::runNativeMessaging(
        in, out, [&] { return std::make_unique<RecordingHandler>(run.seen); }, limits);
    run.output = contentsOf(out);
    close(in);
    close(out);
    return run;
}

std::string repeated(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += piece;
    }
    return all;
}

// Small limits keep the byte streams short; chunks of 4 make every body arrive in several reads.
constexpr NativeMessagingLimits smallLimits{16, 4};

}  // namespace

TEST(NativeMessagingLoop, AnswersEachCompleteRequestOnceAndEndsCleanlyOnTruncation) {
    // The recording handler completes with no items, so each answered request adds this same frame
    // to the output, and counting the frames counts the answers.
    const std::string empty = frame("[]");
    const std::string sixteen(16, 'a');
    // One byte more than the bound of 16 in smallLimits, the shortest body that is dropped.
    const std::string seventeen(17, 'b');
    struct Case {
        const char* name;
        std::string input;
        std::string output;
        std::vector<Seen> seen;
    };
    const std::vector<Case> cases = {
        {"no input at all", "", "", {}},
        {"an empty object", frame("{}"), empty, {"{}"}},
        {"a zero-length message is a complete request", header(0), empty, {""}},
        {"several requests in one stream", frame("{}") + header(0) + frame(R"({"a":[1,2]})"), repeated(empty, 3),
         {"{}", "", R"({"a":[1,2]})"}},
        {"a body at the bound is kept whole", frame(sixteen), empty, {sixteen}},
        {"a header cut short", header(2).substr(0, 3), "", {}},
        {"a request, then a header cut short", frame("{}") + header(9).substr(0, 1), empty, {"{}"}},
        {"a body cut short", header(10) + "{\"a\":", "", {}},
        {"a request, then a body cut short", frame("{}") + header(10) + "{}", empty, {"{}"}},
        {"over the bound and sent whole: answered without input, stream stays in step",
         frame(seventeen) + frame("{}"), repeated(empty, 2), {std::nullopt, "{}"}},
        {"over the bound and not sent", header(17) + "bbbbb", "", {}},
        {"the largest length announced, a few bytes sent", header(0xffffffffu) + "{}{}{}", "", {}},
    };
    for (const auto& c : cases) {
        const LoopRun run = runOn(c.input, smallLimits);
        // Truncation counts as a normal end, even inside a header or a body, so every case expects
        // the same end and differs only in output and messages.
        EXPECT_EQ(run.end, NativeMessagingEnd::endOfInput) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.seen, c.seen) << c.name;
    }
}

// A request of length bytes of zeros (a hole in the file, so nothing is written), then an empty object.
int memoryFileWithZerosThenEmptyObject(std::uint32_t length) {
    // The file holds just the header at first. Writing the tail past its end leaves a gap that
    // reads back as zeros, so a 64 MiB body needs neither a buffer nor a write of that size.
    const int fd = memoryFileWith(header(length));
    const std::string tail = frame("{}");
    // The tail belongs directly behind the body. With a 4-byte header and a length of 67108864 it
    // starts at offset 67108868.
    const off_t at = static_cast<off_t>(header(0).size()) + length;
    if (pwrite(fd, tail.data(), tail.size(), at) != static_cast<ssize_t>(tail.size())) {
        throw std::runtime_error("cannot write an in-memory file");
    }
    return fd;
}

TEST(NativeMessagingLoop, KeepsRequestsUpToTheBrowsersOwn64MiBAndDropsLongerOnes) {
    const std::uint32_t bound = 64u << 20;
    struct Case {
        std::uint32_t length;
        bool kept;
    };
    // The two cases sit on either side of the bound: 67108864 bytes are kept and 67108865 are
    // dropped. The empty object that follows shows that the loop read past the whole dropped body
    // and found the next header.
    for (const Case c : {Case{bound, true}, Case{bound + 1, false}}) {
        const int in = memoryFileWithZerosThenEmptyObject(c.length);
        const int out = memoryFileWith("");
        std::vector<std::size_t> lengthsSeen;
        class Handler : public extensionkit::NSExtensionRequestHandling {
        public:
            explicit Handler(std::vector<std::size_t>& seen) : seen_(seen) {}
            void beginRequest(NSExtensionContext& context) override {
                const auto& items = context.inputItems();
                // Adding 1 keeps a zero-length message (1) apart from a request without input
                // items (0). The trailing empty object has 2 bytes and so records 3.
                seen_.push_back(items.empty() ? 0 : items.front().message.size() + 1);
                context.completeRequestReturningItems({}, nullptr);
            }

        private:
            std::vector<std::size_t>& seen_;
        };
        // No limits are passed, so this run tests the default bound and not the small one used
        // above.
        const auto end = extensionkit::runNativeMessaging(in, out, [&] { return std::make_unique<Handler>(lengthsSeen); });
        EXPECT_EQ(end, NativeMessagingEnd::endOfInput) << c.length;
        EXPECT_EQ(contentsOf(out), frame("[]") + frame("[]")) << c.length;
        // Message length + 1 for a kept message, 0 for a request that came without input items.
        const std::vector<std::size_t> expected{c.kept ? std::size_t{c.length} + 1 : 0, 3};
        EXPECT_EQ(lengthsSeen, expected) << c.length;
        close(in);
        close(out);
    }
}

// A handler should complete its request exactly once; here it does so twice or not at all.
TEST(NativeMessagingLoop, HandlersThatBreakTheContract) {
    struct Case {
        const char* name;
        int completions;
        NativeMessagingEnd end;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"completing twice still gives one reply per request", 2, NativeMessagingEnd::endOfInput,
         frame(R"([0])") + frame(R"([0])")},
        {"not completing ends the loop without a reply", 0, NativeMessagingEnd::requestNotCompleted, ""},
    };
    for (const auto& c : cases) {
        class Handler : public extensionkit::NSExtensionRequestHandling {
        public:
            explicit Handler(int completions) : completions_(completions) {}
            void beginRequest(NSExtensionContext& context) override {
                for (int i = 0; i < completions_; ++i) {
                    // The item is the number of the attempt, so the reply tells which completion
                    // won: [0] means the first, and [1] would mean that the second replaced it.
                    context.completeRequestReturningItems({i}, nullptr);
                }
            }

        private:
            int completions_;
        };
        // Two requests are queued, so the case without a completion also shows that the loop stops
        // at the first one and does not move on to the second.
        const int in = memoryFileWith(frame("{}") + frame("{}"));
        const int out = memoryFileWith("");
        const auto end = extensionkit::runNativeMessaging(in, out, [&] { return std::make_unique<Handler>(c.completions); });
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(contentsOf(out), c.output) << c.name;
        close(in);
        close(out);
    }
}

TEST(NativeMessagingLoop, RunsTheCompletionHandlerAfterTheReplyIsWritten) {
    const int in = memoryFileWith(frame("{}"));
    const int out = memoryFileWith("");
    std::string writtenWhenCalled;
    class Handler : public extensionkit::NSExtensionRequestHandling {
    public:
        Handler(int out, std::string& written) : out_(out), written_(written) {}
        void beginRequest(NSExtensionContext& context) override {
            // The callback reads the output at the moment it is called, so it sees the frame only
            // if the reply was written first. It captures this, so the handler object has to stay
            // alive until the callback has run.
            context.completeRequestReturningItems({}, [this](bool) { written_ = contentsOf(out_); });
        }

    private:
        int out_;
        std::string& written_;
    };
    extensionkit::runNativeMessaging(in, out, [&] { return std::make_unique<Handler>(out, writtenWhenCalled); });
    EXPECT_EQ(writtenWhenCalled, frame("[]"));
    close(in);
    close(out);
}

// A pipe hands the loop whatever has been written so far, in pieces that cut across headers and bodies.
TEST(NativeMessagingLoop, ServesAStreamOfRequestsThroughPipesWrittenInOddPieces) {
    constexpr int requests = 2000;
    std::string input;
    for (int i = 0; i < requests; ++i) {
        input += frame(R"({"n":)" + std::to_string(i) + "}");
    }

    int toLoop[2];
    int fromLoop[2];
    ASSERT_EQ(pipe2(toLoop, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromLoop, O_CLOEXEC), 0);
    std::thread writer([&] {
        // Pieces of 7 bytes do not line up with the frames. The first frame is 4 + 7 = 11 bytes,
        // so the second piece carries its last 4 bytes and the first 3 bytes of the next header.
        for (std::size_t at = 0; at < input.size(); at += 7) {
            extensionkit::writeFully(toLoop[1], input.data() + at, std::min<std::size_t>(7, input.size() - at));
        }
        // Closing the write end is what gives the loop its end of input; with the pipe left open
        // it would wait for another header forever.
        close(toLoop[1]);
    });
    std::string output;
    // The replies are drained on a thread of their own while the loop runs on this one, so a full
    // output pipe cannot block the loop.
    std::thread reader([&] {
        char chunk[4096];
        std::size_t got;
        while ((got = extensionkit::readFully(fromLoop[0], chunk, sizeof chunk)) > 0) {
            output.append(chunk, got);
        }
    });

    std::vector<Seen> seen;
    const auto end = extensionkit::runNativeMessaging(
        toLoop[0], fromLoop[1], [&] { return std::make_unique<RecordingHandler>(seen); }, smallLimits);
    // The reader sees the end of its pipe only when the last write end is closed, so this has to
    // come before reader.join().
    close(fromLoop[1]);
    writer.join();
    reader.join();
    close(toLoop[0]);
    close(fromLoop[0]);

    EXPECT_EQ(end, NativeMessagingEnd::endOfInput);
    EXPECT_EQ(output, repeated(frame("[]"), requests));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(requests));
    // A spot check in the middle of the stream: message 1234 in place 1234 means that nothing
    // before it was lost, doubled or split.
    EXPECT_EQ(seen[1234], R"({"n":1234})");
}

TEST(NativeMessagingLoop, KeepsReadingWhenASignalInterruptsARead) {
    // A handler installed without SA_RESTART makes a blocked read return EINTR.
    struct sigaction action {};
    // The handler does nothing: it exists so that the signal interrupts the read instead of ending
    // the process, which is the default action of SIGUSR1.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    int toLoop[2];
    ASSERT_EQ(pipe2(toLoop, O_CLOEXEC), 0);
    const int out = memoryFileWith("");
    std::vector<Seen> seen;
    std::atomic<bool> done = false;
    std::thread loop([&] {
        extensionkit::runNativeMessaging(toLoop[0], out, [&] { return std::make_unique<RecordingHandler>(seen); });
        done = true;
    });

    const std::string request = frame(R"({"x":1})");
    // The request goes out one byte at a time with signals before each byte, so the loop is
    // interrupted while it waits in the header as well as in the body. The 11 bytes make 33
    // signals.
    for (std::size_t at = 0; at < request.size() && !done; ++at) {
        for (int i = 0; i < 3; ++i) {
            // The thread is not joined until after this loop, so its handle stays valid here even
            // if the thread has already ended.
            pthread_kill(loop.native_handle(), SIGUSR1);
            // The pause gives the loop time to get back into its blocking read before the next
            // signal or byte arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        extensionkit::writeFully(toLoop[1], request.data() + at, 1);
    }
    // This is checked while the pipe is still open. After the close below the loop is expected to
    // end, and done would no longer tell an early stop from a proper one.
    EXPECT_FALSE(done) << "the loop stopped at an interrupted read";
    close(toLoop[1]);
    loop.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(contentsOf(out), frame("[]"));
    EXPECT_EQ(seen, (std::vector<Seen>{R"({"x":1})"}));
    close(toLoop[0]);
    close(out);
}

TEST(NativeMessagingLoop, AReplyTheBrowserNoLongerReadsEndsTheLoop) {
    // By default SIGPIPE would kill the test process at the first write to the closed pipe.
    // Ignored, it lets the write fail with EPIPE, which the loop can report as outputClosed.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    int fromLoop[2];
    ASSERT_EQ(pipe2(fromLoop, O_CLOEXEC), 0);
    // With its only read end closed, the pipe refuses the first reply, so the loop ends with the
    // second request still unanswered.
    close(fromLoop[0]);
    const int in = memoryFileWith(frame("{}") + frame("{}"));
    const auto end = extensionkit::runNativeMessaging(
        in, fromLoop[1], extensionkit::principalClass<SafariWebExtensionHandler>());
    EXPECT_EQ(end, NativeMessagingEnd::outputClosed);
    close(fromLoop[1]);
    close(in);
    std::signal(SIGPIPE, previous);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the sanitizer, while Clang answers through __has_feature. That test is
// nested in an #if of its own because a preprocessor without __has_feature could not parse the
// call.
#define NESK_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NESK_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef NESK_UNDER_ADDRESS_SANITIZER
// The sanitizer runtime's allocation hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

// The address sanitizer reserves address space of its own, so a bound on it tells nothing there: the
// sanitizer's allocation hook records the largest single allocation instead.
std::atomic<std::size_t> largestAllocation{0};
// Keeps the maximum without a lock, as allocations may come from several threads. A failed
// exchange reloads seen with the current value, so the loop ends when this size is stored or is no
// longer the larger one. It runs within the allocator and must not allocate.
extern "C" void recordAllocation(const volatile void*, std::size_t size) {
    std::size_t seen = largestAllocation.load();
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
extern "C" void ignoreFree(const volatile void*) {}
#endif

// An announced length costs nothing until its bytes arrive: a request announcing 64 MiB or 4 GiB and
// sending a few bytes ends cleanly, in a child whose address space cannot grow by more than 32 MiB (under
// the address sanitizer: without any allocation of 32 MiB or more).
TEST(NativeMessagingLoop, NeverAllocatesAnAnnouncedLengthAhead) {
    // The first length is exactly at the default bound and would be kept; the second is far over
    // it and would be dropped. Neither path may reserve the memory ahead.
    for (const std::uint32_t announced : {64u << 20, 0xffffffffu}) {
        // The complete request in front shows that the loop works under the memory bound. The
        // second one then ends after 1000 bytes of its body.
        const int in = memoryFileWith(frame("{}") + header(announced) + std::string(1000, 'x'));
        const int out = memoryFileWith("");
#ifdef NESK_UNDER_ADDRESS_SANITIZER
        largestAllocation = 0;
        __sanitizer_install_malloc_and_free_hooks(recordAllocation, ignoreFree);
        const auto end = extensionkit::runNativeMessaging(in, out, extensionkit::principalClass<SafariWebExtensionHandler>());
        // The hooks come off before the checks, so that memory the test framework allocates is not
        // counted.
        __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
        EXPECT_EQ(end, NativeMessagingEnd::endOfInput) << announced;
        EXPECT_GT(largestAllocation.load(), 0u) << "the hook saw no allocation";
        EXPECT_LT(largestAllocation.load(), std::size_t{32} << 20) << "announced " << announced;
#else
        // The address space limit applies to a whole process and would also bind the tests that
        // follow, so it is set in a child.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            long pages = 0;
            // The first number in statm is the size of the process's address space in pages, which
            // the limit has to build on.
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) {
                    pages = 0;
                }
                std::fclose(statm);
            }
            // The present size plus 32 MiB: with 5000 pages of 4096 bytes, 20480000 + 33554432 =
            // 54034432.
            const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (32u << 20);
            const rlimit bound{limit, limit};
            // Without a known size or a working limit the child would prove nothing, so it exits
            // with 3 and fails the test.
            if (pages == 0 || setrlimit(RLIMIT_AS, &bound) != 0) {
                _exit(3);
            }
            // The child has to leave through _exit on every path. An exception that got out would
            // carry on running the parent's tests in the child.
            try {
                const auto end =
                    extensionkit::runNativeMessaging(in, out, extensionkit::principalClass<SafariWebExtensionHandler>());
                _exit(end == NativeMessagingEnd::endOfInput ? 0 : 1);
            } catch (...) {
                _exit(2);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << announced;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "announced " << announced << " (2: an allocation failed)";
#endif
        // In the forked variant the child wrote the reply. The parent can read it here because
        // both descriptors refer to the same in-memory file.
        EXPECT_EQ(contentsOf(out), frame("[]")) << announced;
        close(in);
        close(out);
    }
}
