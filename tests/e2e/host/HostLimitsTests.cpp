// The widget host against extensions that hang, balloon, die or answer garbage: the host stops them,
// says which limit or fault it saw, exits non-zero and, for a widget request, prints the placeholder
// fallback. It never hangs: every case ends within a bound of its time limit.

#include "ProcessRunner.hpp"
#include "foundation/Process.hpp"
#include "support/ProcessLiveness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using e2e::runProcess;
using namespace std::chrono_literals;

namespace {

// A folder of its own for one test, removed at the end.
struct Scratch {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("host-limits-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Scratch() { std::filesystem::create_directories(path); }
    ~Scratch() { std::filesystem::remove_all(path); }
};

// The memory limit the stubs run under, in MB: a sanitized stub holds about 40 MB of its own (the
// sanitizer's shadow memory, and its leak check at exit), which a ballooning stub passes as quickly.
#ifdef NESK_SANITIZED_BUILD
constexpr const char* memoryLimitMB = "200";
#else
constexpr const char* memoryLimitMB = "40";
#endif

// Runs a live-host test's shell script on a private session bus: $0 is the host, $1 the stub extension,
// and arguments follow; the stub takes environment, and the host a configuration folder of the scratch's.
foundation::Result<foundation::Process::Outcome> runLiveHostScript(const Scratch& scratch, const std::string& script,
                                                                   const std::vector<std::string>& arguments,
                                                                   std::map<std::string, std::string> environment,
                                                                   const char* shell = "sh") {
    foundation::Process::Options options;
    options.arguments = {DBUS_RUN_SESSION, "--", shell, "-c", script, NESK_WIDGET_HOST, STUB_EXTENSION};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = std::move(environment);
    options.environment["XDG_CONFIG_HOME"] = scratch.path.string();
    options.output = options.error = foundation::Process::Stream::pipe();
    return foundation::Process::run(options, {}, 60s);
}

// The process ids a stub wrote to its pids file (its own, then its grandchild's), once the file is there.
std::vector<pid_t> stubPids(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    std::ifstream in(file);
    std::vector<pid_t> pids;
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

e2e::ProcessResult hostWithStub(const std::string& mode, std::vector<std::string> command,
                                const std::string& timeoutMs = "700") {
    std::vector<std::string> arguments{NESK_WIDGET_HOST, "--extension", STUB_EXTENSION, "--timeout", timeoutMs,
                                       "--memory-limit", memoryLimitMB};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return runProcess(arguments, {{"STUB_MODE", mode}});
}

}  // namespace

TEST(HostLimits, StopsAMisbehavingExtensionAndSaysWhy) {
    struct Case {
        const char* mode;
        const char* message;
    };
    const Case cases[] = {
        {"hang", "time limit"},
        {"balloon", "memory limit"},
        {"die", "the extension died"},
        {"exit", "exited with status 3"},
        {"garbage", "unreadable reply"},
        {"wrong-id", "a reply to another request"},
        {"silent-eof", "closed its output"},
        {"huge", "unreadable reply"},
        {"deep", "a reply nesting deeper than"},
    };
    for (const auto& c : cases) {
        // Only the hanging stub may reach the time limit; the others get long enough to show their fault.
        const bool hang = std::string(c.mode) == "hang";
        const auto result = hostWithStub(c.mode, {"timeline", "com.example.widget"}, hang ? "700" : "8000");
        EXPECT_EQ(result.exitCode, 2) << c.mode << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.mode << ": " << result.err;
        EXPECT_NE(result.out.find("fallback: the placeholder look"), std::string::npos) << c.mode << ": " << result.out;
        EXPECT_LT(result.elapsed, std::chrono::seconds(hang ? 5 : 10)) << c.mode;
    }
}

TEST(HostLimits, NonWidgetRequestsFailWithoutAFallback) {
    for (const char* mode : {"hang", "die"}) {
        const auto result = hostWithStub(mode, {"press", "com.example.control"});
        EXPECT_EQ(result.exitCode, 2) << mode;
        EXPECT_EQ(result.out, "") << mode;
    }
}

TEST(HostLimits, FallbackInJSON) {
    const auto result = hostWithStub("hang", {"placeholder", "com.example.widget", "--family", "medium", "--json"});
    EXPECT_EQ(result.exitCode, 2);
    const auto printed = nlohmann::json::parse(result.out, nullptr, false);
    EXPECT_EQ(printed, (nlohmann::json{{"kind", "com.example.widget"}, {"family", "systemMedium"}, {"fallback", "placeholder"}}));
}

TEST(HostLimits, AnExtensionThatCannotStartIsReported) {
    const auto result = runProcess({NESK_WIDGET_HOST, "--extension", "/nonexistent/extension", "catalog"});
    EXPECT_EQ(result.exitCode, 1);
    // That one line, and nothing after it.
    EXPECT_EQ(result.err, "nesk-widget-host: cannot run /nonexistent/extension: No such file or directory\n");
}

// An extension whose replies hold a field of the wrong type: every command ends with a message naming the
// field (exit 1 for a refusal, 2 for a reply it cannot read), never by a signal. Widget commands still show
// the placeholder look.
TEST(HostLimits, AFieldOfTheWrongTypeIsNamedNeverFatal) {
    Scratch scratch;
    const std::string picture = (scratch.path / "stub.png").string();
    struct Case {
        std::vector<std::string> command;
        const char* field;
        const char* message;
        int exitCode;
    };
    const std::vector<std::string> timeline{"timeline", "stub.widget", "--json"};
    const std::vector<std::string> render{"render", "stub.widget", "-o", picture};
    const Case cases[] = {
        {{"catalog"}, "/resources", "resources is a number, not a string", 2},
        {{"catalog"}, "/members", "members is a number, not an array", 2},
        {{"catalog"}, "/members/0/type", "members[0].type is a number, not a string", 2},
        {{"catalog"}, "/members/0/displayName", "members[0].displayName is a number, not a string", 2},
        {{"catalog"}, "/members/0/families/1", "members[0].families[1] is a number, not a string", 2},
        {{"catalog"}, "/members/1/label/title", "members[1].label.title is a number, not a string", 2},
        {{"catalog"}, "/members/1/action", "members[1].action is a number, not a string", 2},
        {{"catalog"}, "/error", "error is a number, not a string", 2},
        {{"catalog"}, "/ok", "a reply without \"ok\"", 2},
        {timeline, "/entries/0/date", "entries[0].date is a string, not a number", 2},
        {timeline, "/entries/0/view", "entries[0].view is a number, not an object", 2},
        {timeline, "/policy/type", "policy.type is a number, not a string", 2},
        {timeline, "/policy/date", "policy.date is a string, not a number", 2},
        {{"press", "stub.control"}, "/intent", "intent is a number, not a string", 2},
        {{"intents"}, "/intents/0/isDiscoverable", "intents[0].isDiscoverable is a number, not a truth value", 2},
        {render, "/members/0/kind", "members[0].kind is a number, not a string", 2},
        {render, "/entries", "entries is a number, not an array", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " in " + c.command.front());
        std::vector<std::string> arguments{NESK_WIDGET_HOST, "--extension", STUB_EXTENSION};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        const auto result = runProcess(arguments, {{"STUB_MODE", "wrong-type"}, {"STUB_FIELD", c.field}});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // The same extension answering well: the large family it offers is drawn large.
    const auto large = runProcess({NESK_WIDGET_HOST, "--extension", STUB_EXTENSION, "render", "stub.widget", "--family", "large",
                                   "-o", picture, "--layout-json"},
                                  {{"STUB_MODE", "wrong-type"}, {"STUB_FIELD", "/none"}});
    ASSERT_EQ(large.exitCode, 0) << large.err;
    const auto layout = nlohmann::json::parse(large.out);
    EXPECT_EQ(layout["family"], "systemLarge");
    EXPECT_EQ(layout["size"], (nlohmann::json{364.0, 382.0}));
}

// The live host keeps serving whatever its extension answers: it logs the field, shows the placeholder
// look and starts the extension again. Run on a private bus of its own.
TEST(HostLimits, TheLiveHostOutlivesFieldsOfTheWrongType) {
    const struct {
        const char* field;
        const char* named;
    } cases[] = {
        {"/error", "error is a number"},
        {"/members/0/families/0", "members[0].families[0] is a number"},
        {"/entries/0/view", "entries[0].view is a number"},
        {"/policy/date", "policy.date is a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Scratch scratch;
        // The host runs until its log names the field (20 s at most), then must still be running, and end
        // cleanly on SIGTERM.
        const std::string script =
            "\"$0\" --extension \"$1\" serve 2>\"$3\" & pid=$!; "
            "for i in $(seq 200); do grep -qF \"$2\" \"$3\" && break; sleep 0.1; done; "
            "kill -0 $pid && echo alive; kill $pid; wait $pid; echo \"ended $?\"; cat \"$3\" >&2";
        const auto result = runLiveHostScript(scratch, script, {c.named, (scratch.path / "log").string()},
                                              {{"STUB_MODE", "wrong-type"}, {"STUB_FIELD", c.field}});
        ASSERT_TRUE(result) << result.reason();
        EXPECT_NE(result->output.find("alive"), std::string::npos) << result->error;
        EXPECT_NE(result->output.find("ended 0"), std::string::npos) << result->output << result->error;
        EXPECT_NE(result->error.find(c.named), std::string::npos) << result->error;
    }
}

// An extension that takes 2.5 s over every request (legal, if slow) holds up neither the page, whose address
// is printed at once, nor a press, which waits for one request at most before its own.
TEST(HostLimits, ASlowExtensionHoldsUpNeitherThePageNorAPress) {
    Scratch scratch;
    const std::string script =
        "\"$0\" --extension \"$1\" serve >\"$2/out\" 2>\"$2/log\" & pid=$!; "
        "for i in $(seq 20); do [ -s \"$2/out\" ] && break; sleep 0.1; done; "
        "grep -q placed \"$2/log\" || echo 'address before the catalog'; "
        "address=$(head -1 \"$2/out\"); port=${address#http://127.0.0.1:}; port=${port%%/*}; token=${address#*token=}; "
        "for i in $(seq 100); do grep -q placed \"$2/log\" && break; sleep 0.1; done; "
        "body='{\"control\":\"stub.control\"}'; started=$(date +%s%N); "
        "exec 3<>/dev/tcp/127.0.0.1/$port; "
        "printf 'POST /api/press HTTP/1.1\\r\\nHost: 127.0.0.1:%s\\r\\nX-Access-Token: %s\\r\\nContent-Type: application/json\\r\\n"
        "Content-Length: %s\\r\\nConnection: close\\r\\n\\r\\n%s' $port $token ${#body} \"$body\" >&3; "
        "head -1 <&3; echo \"pressed in $(( ($(date +%s%N) - started) / 1000000 )) ms\"; "
        "kill $pid; wait $pid; cat \"$2/log\" >&2";
    const auto result =
        runLiveHostScript(scratch, script, {scratch.path.string()}, {{"STUB_MODE", "steady"}, {"STUB_DELAY_MS", "2500"}}, "bash");
    ASSERT_TRUE(result) << result.reason();
    EXPECT_NE(result->output.find("address before the catalog"), std::string::npos) << result->output << result->error;
    EXPECT_NE(result->output.find("HTTP/1.1 200 OK"), std::string::npos) << result->output << result->error;
    const auto took = result->output.find("pressed in ");
    ASSERT_NE(took, std::string::npos) << result->output;
    EXPECT_LT(std::atoi(result->output.c_str() + took + 11), 6000) << result->output;
}

// A placements file the host cannot use is said, and every widget is placed instead of none.
TEST(HostLimits, ABadDesktopFileIsSaidAndEveryWidgetPlacedInstead) {
    Scratch scratch;
    const std::string script =
        "printf '[{\"kind\": 5}]' >\"$2/desktop.json\"; "
        "\"$0\" --extension \"$1\" serve --desktop \"$2/desktop.json\" >/dev/null 2>\"$2/log\" & pid=$!; "
        "for i in $(seq 100); do grep -q 'placed' \"$2/log\" && break; sleep 0.1; done; "
        "kill $pid; wait $pid; echo \"ended $?\"; cat \"$2/log\" >&2";
    const auto result = runLiveHostScript(scratch, script, {scratch.path.string()}, {{"STUB_MODE", "steady"}});
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(result->output, "ended 0\n") << result->error;
    EXPECT_NE(result->error.find("widget 1: needs \"kind\" and \"family\" texts; placing every widget in each of its families instead"),
              std::string::npos)
        << result->error;
    EXPECT_NE(result->error.find("placed 2 widgets"), std::string::npos) << result->error;
}

// Asked to show the widgets on a desktop there is none of, the host says so and serves the page still.
TEST(HostLimits, WithoutADisplayTheSurfaceIsSaidAndThePageServed) {
    Scratch scratch;
    const std::string script =
        "unset DISPLAY WAYLAND_DISPLAY; \"$0\" --extension \"$1\" serve --surface >\"$2/out\" 2>\"$2/log\" & pid=$!; "
        "for i in $(seq 100); do grep -q 'placed' \"$2/log\" && break; sleep 0.1; done; "
        "head -c 22 \"$2/out\"; echo; kill $pid; wait $pid; echo \"ended $?\"; cat \"$2/log\" >&2";
    const auto result = runLiveHostScript(scratch, script, {scratch.path.string()}, {{"STUB_MODE", "steady"}});
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(result->output.rfind("http://127.0.0.1:", 0), 0u) << result->output;
    EXPECT_NE(result->output.find("ended 0"), std::string::npos) << result->output << result->error;
    EXPECT_NE(result->error.find("cannot show the widgets on the desktop: there is no display to show the widgets on; they are on the page only"),
              std::string::npos)
        << result->error;
}

// A live host whose session bus goes away says so and ends with a failure, whose restart the bus's
// activation (or the session's service manager) takes care of.
TEST(HostLimits, TheLiveHostEndsWithAMessageWhenItsBusGoes) {
    Scratch scratch;
    const std::string script =
        "\"$0\" --session --fork --print-address=3 --print-pid=4 3>\"$2/address\" 4>\"$2/bus\" || exit 9; "
        "DBUS_SESSION_BUS_ADDRESS=$(cat \"$2/address\") \"$1\" --extension \"$3\" serve >\"$2/out\" 2>\"$2/log\" & pid=$!; "
        "for i in $(seq 200); do grep -q started \"$2/log\" && break; sleep 0.1; done; "
        "kill $(cat \"$2/bus\"); "
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
        "kill -0 $pid 2>/dev/null && { echo 'still running'; kill $pid; }; wait $pid; echo \"ended $?\"; cat \"$2/log\" >&2";
    foundation::Process::Options options;
    options.arguments = {"sh", "-c", script, DBUS_DAEMON, NESK_WIDGET_HOST, scratch.path.string(), STUB_EXTENSION};
    options.environment = {{"STUB_MODE", "steady"}, {"XDG_CONFIG_HOME", scratch.path.string()}};
    options.output = options.error = foundation::Process::Stream::pipe();
    const auto result = foundation::Process::run(options, {}, 60s);
    ASSERT_TRUE(result) << result.reason();
    EXPECT_EQ(result->output, "ended 1\n") << result->error;
    EXPECT_NE(result->error.find("lost the session bus"), std::string::npos) << result->error;
    EXPECT_NE(result->error.find("stopping: the session bus is gone"), std::string::npos) << result->error;
}

// What the extension writes to its standard error reaches the live host's log as its own lines, escaped:
// it can neither forge a line of the host's nor reach the terminal.
TEST(HostLimits, TheExtensionsStandardErrorIsLoggedEscaped) {
    Scratch scratch;
    const std::string script =
        "\"$0\" --extension \"$1\" serve >/dev/null 2>\"$2\" & pid=$!; "
        "for i in $(seq 200); do grep -q 'the extension says: ok' \"$2\" && break; sleep 0.1; done; "
        "kill $pid; wait $pid; cat \"$2\" >&2";
    const auto result = runLiveHostScript(
        scratch, script, {(scratch.path / "log").string()},
        {{"STUB_MODE", "steady"}, {"STUB_STDERR", "\x1b[2Jcleared\nnesk-widget-host: 12:00:00.000 pressed a forged control\nok\n"}});
    ASSERT_TRUE(result) << result.reason();
    const std::string& log = result->error;
    EXPECT_NE(log.find("the extension says: \\x1b[2Jcleared\n"), std::string::npos) << log;
    EXPECT_NE(log.find("the extension says: nesk-widget-host: 12:00:00.000 pressed a forged control\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "an escape sequence reached the log raw";
    EXPECT_EQ(log.find("\nnesk-widget-host: 12:00:00.000"), std::string::npos) << "a line was forged";
}

TEST(HostLimits, BadUseIsRefusedWithAMessage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"timeline"}, {"timeline", "k", "--family", "huge"}, {"timeline", "k", "--locale", "../x"},
             {"--timeout", "0", "catalog"}, {"frobnicate"}}) {
        std::vector<std::string> command{NESK_WIDGET_HOST};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto result = runProcess(command);
        EXPECT_NE(result.exitCode, 0) << arguments[0];
        EXPECT_FALSE(result.err.empty()) << arguments[0];
    }
}

// Whatever way the host ends its run, the extension's whole process group ends with it: a grandchild that
// sleeps (and keeps the extension's pipes open) or balloons while the extension itself stays small.
TEST(HostLimits, NothingTheExtensionStartedOutlivesItsRun) {
    struct Case {
        const char* mode;
        std::vector<std::string> command;
        int exitCode;
        const char* message;
        const char* timeout = "700";  // milliseconds; long enough for a ballooning child to pass the memory limit first
    };
    const Case cases[] = {
        {"grandchild-reply", {"press", "com.example.control"}, 0, ""},
        {"grandchild-hang", {"timeline", "com.example.widget"}, 2, "time limit"},
        {"grandchild-balloon", {"timeline", "com.example.widget"}, 2, "memory limit", "10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Scratch scratch;
        const auto pidsFile = scratch.path / "pids";
        std::vector<std::string> arguments{NESK_WIDGET_HOST, "--extension", STUB_EXTENSION, "--timeout", c.timeout,
                                           "--memory-limit", memoryLimitMB};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        // Not in a group of its own, whose end would clean up after the host.
        foundation::Process::Options options;
        options.arguments = arguments;
        options.environment = {{"STUB_MODE", c.mode}, {"STUB_PIDS_FILE", pidsFile.string()}};
        options.output = foundation::Process::Stream::null();
        options.error = foundation::Process::Stream::pipe();
        options.ownGroup = false;
        const auto result = foundation::Process::run(options, {}, 30s);
        ASSERT_TRUE(result) << result.reason();
        EXPECT_EQ(result->status.code(), c.exitCode) << result->error;
        EXPECT_NE(result->error.find(c.message), std::string::npos) << result->error;
        const auto pids = stubPids(pidsFile);
        ASSERT_EQ(pids.size(), 2u);
        EXPECT_TRUE(testsupport::processEnds(pids[0])) << "the extension survived";
        EXPECT_TRUE(testsupport::processEnds(pids[1])) << "the extension's child survived";
        for (const pid_t pid : pids) ::kill(pid, SIGKILL);  // whatever survived a failure above
    }
}

// A host killed outright cannot clean up: the kernel ends the extension for it.
TEST(HostLimits, AHostKilledOutrightTakesTheExtensionWithIt) {
    Scratch scratch;
    const auto pidsFile = scratch.path / "pids";
    foundation::Process::Options options;
    options.arguments = {NESK_WIDGET_HOST, "--extension", STUB_EXTENSION, "--timeout", "60000", "timeline", "com.example.widget"};
    options.environment = {{"STUB_MODE", "hang"}, {"STUB_PIDS_FILE", pidsFile.string()}};
    options.output = foundation::Process::Stream::null();
    options.ownGroup = false;  // the end of a group of its own would take the extension too
    auto host = foundation::Process::start(options);
    ASSERT_TRUE(host) << host.reason();
    const auto pids = stubPids(pidsFile);
    ASSERT_EQ(pids.size(), 1u);
    ::kill(host->pid(), SIGKILL);
    ASSERT_TRUE(host->wait(std::chrono::steady_clock::now() + 10s));
    EXPECT_TRUE(testsupport::processEnds(pids[0])) << "the extension outlived its host";
    ::kill(pids[0], SIGKILL);  // if it did
}
