// Needs a session bus: run inside `dbus-run-session --`.
#include "support/RunProgram.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// Runs the notification tool as a child process. The tests that deliver a notification use the
// real session bus; those about refusals and a missing bus point the child at an address where
// nothing listens, so they work without one.
class NotifyTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "notify-tool-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(scratch); }

    Finished notify(std::vector<std::string> args) {
        args.insert(args.begin(), NESK_NOTIFY);
        return run(std::move(args), scratch);
    }
    static void requireBus() {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus: run inside dbus-run-session";
    }

    std::filesystem::path scratch;
};

TEST_F(NotifyTool, AReadyObserverPrintsEachPostThenExits) {
    requireBus();
    // Tests running at the same time share the bus, so the name carries this process's id.
    const std::string name = "org.example.launch.test" + std::to_string(::getpid());
    // Started before anything is posted, because a signal sent before the observer has subscribed
    // is lost. The ready line tells the test when posting may begin.
    Background observer({NESK_NOTIFY, "observe", name, "--count", "2", "--ready", "--timeout", "20"});
    ASSERT_EQ(observer.readLine(10s), "ready");
    // The first post has a longer name that begins with the observed one. If it were matched, it
    // would use up one of the two counted posts and its name would be printed first.
    for (const std::string& posted : {name + ".other", name, name}) EXPECT_EQ(notify({"post", posted}).status, 0);
    EXPECT_EQ(observer.readLine(10s), name);
    EXPECT_EQ(observer.readLine(10s), name);
    // Nothing follows the second name: the observer ends by its count, well before its 20 seconds
    // are over.
    EXPECT_EQ(observer.readLine(10s), "");
    EXPECT_EQ(observer.finish(), 0);
}

TEST_F(NotifyTool, AnObserverThatHearsNothingTimesOut) {
    requireBus();
    // The process id keeps other tests on the bus from posting this name, and the short limit also
    // shows that fractions of a second are accepted.
    const auto result = notify({"observe", "org.example.silence.test" + std::to_string(::getpid()), "--timeout", "0.2"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("timed out"), std::string::npos) << result.err;
}

TEST_F(NotifyTool, WithoutABusPostingSucceedsQuietlyAndObservingFails) {
    const std::string address = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "no-bus").string();
    // A client may look for a bus in the runtime folder when it has no usable address, so that
    // folder is pointed at the empty scratch folder too.
    const std::string runtime = "XDG_RUNTIME_DIR=" + scratch.string();
    const auto posted = run({"env", address, runtime, NESK_NOTIFY, "post", "org.example.launch"}, scratch);
    // A post that nobody can hear is no error, so a program may post without checking for a bus.
    // An observer without a bus could never hear anything, so it must fail.
    EXPECT_EQ(posted.status, 0);
    EXPECT_EQ(posted.err, "");
    const auto observed = run({"env", address, runtime, NESK_NOTIFY, "observe", "org.example.launch"}, scratch);
    EXPECT_EQ(observed.status, 1);
    EXPECT_NE(observed.err.find("session bus"), std::string::npos) << observed.err;
}

TEST_F(NotifyTool, BadUseExitsNonZeroWithAMessage) {
    // Covers a missing command, a missing name, a count below one, a time that is not a number and
    // an unknown command.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"post"}, {"observe"}, {"observe", "x", "--count", "0"}, {"observe", "x", "--timeout", "soon"}, {"shout", "x"}}) {
        const auto result = notify(args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err, "");
    }
    const auto help = notify({"observe", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--ready"), std::string::npos);
}

TEST_F(NotifyTool, NamesTheBusCannotCarryAreRefusedByPostAndObserveAlike) {
    // No bus at all: the refusal must name the name, not the missing bus.
    const std::string address = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "no-bus").string();
    const std::string runtime = "XDG_RUNTIME_DIR=" + scratch.string();
    const std::string names[] = {
        "",
        "line\nbreak",
        "tab\there",
        "delete\x7f",
        "next\xC2\x85line",      // U+0085, a C1 control
        "caf\xC3",               // cut in the middle of a character
        "\xC0\xAF",              // an overlong form of '/'
        "\xED\xA0\x80",          // a UTF-16 surrogate
        std::string(256, 'a'),   // one byte over the bound
    };
    for (const auto& name : names) {
        for (const char* verb : {"post", "observe"}) {
            // Shows the verb and the length instead of the name, since several names hold bytes
            // that cannot be printed.
            SCOPED_TRACE(std::string(verb) + " of a " + std::to_string(name.size()) + "-byte name");
            const auto result = run({"env", address, runtime, NESK_NOTIFY, verb, name}, scratch);
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.err.find("not a notification name"), std::string::npos) << result.err;
            // With no bus to reach, this proves that the name is checked before a connection is
            // tried.
            EXPECT_EQ(result.err.find("session bus"), std::string::npos) << result.err;
        }
    }
    // 255 bytes is the longest name accepted. Posting without a bus succeeds, so status 0 here
    // means that the name passed.
    const auto longest = run({"env", address, runtime, NESK_NOTIFY, "post", std::string(255, 'a')}, scratch);
    EXPECT_EQ(longest.status, 0) << longest.err;
}

TEST_F(NotifyTool, AnObserverWhoseReaderIsGoneStopsAtOnce) {
    requireBus();
    const std::string name = "org.example.gone.test" + std::to_string(::getpid());
    // Nothing is posted, so the ready line is the output that fails. The quotes keep a tool path
    // with spaces in one piece.
    const std::string command = std::string("exec '") + NESK_NOTIFY + "' observe " + name + " --ready --timeout 30 >/dev/full";
    const auto result = run({"sh", "-c", command}, scratch);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("standard output"), std::string::npos) << result.err;
    // A timeout also exits with 1, so the status alone would not show that the observer stopped
    // early instead of waiting its 30 seconds.
    EXPECT_EQ(result.err.find("timed out"), std::string::npos) << result.err;
}

}  // namespace
