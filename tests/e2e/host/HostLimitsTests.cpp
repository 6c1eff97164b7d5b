// The widget host against extensions that hang, balloon, die or answer garbage: the host stops them,
// says which limit or fault it saw, exits non-zero and, for a widget request, prints the placeholder
// fallback. It never hangs: every case ends within a bound of its time limit.

#include "ProcessRunner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using e2e::runProcess;

namespace {

e2e::ProcessResult hostWithStub(const std::string& mode, std::vector<std::string> command,
                                const std::string& timeoutMs = "700") {
    std::vector<std::string> arguments{NESK_WIDGET_HOST, "--extension", STUB_EXTENSION, "--timeout", timeoutMs,
                                       "--memory-limit", "40"};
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
    EXPECT_NE(result.err.find("cannot run /nonexistent/extension"), std::string::npos) << result.err;
}

TEST(HostLimits, BadUseIsRefusedWithAMessage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"timeline"}, {"timeline", "k", "--family", "large"}, {"timeline", "k", "--locale", "../x"},
             {"--timeout", "0", "catalog"}, {"frobnicate"}}) {
        std::vector<std::string> command{NESK_WIDGET_HOST};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto result = runProcess(command);
        EXPECT_NE(result.exitCode, 0) << arguments[0];
        EXPECT_FALSE(result.err.empty()) << arguments[0];
    }
}
