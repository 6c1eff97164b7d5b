// What every program of the tree promises a person or a script, whatever the program: --help answers at
// once even while standard input stays open, output that cannot be written is an error and not a silent
// success, numbers must be finite, and a command refuses an option it would not act on.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program programs[] = {
    {"nesk-widget-host", NESK_WIDGET_HOST}, {"nesk-notify", NESK_NOTIFY},   {"nesk-defaults", NESK_DEFAULTS},
    {"nesk-widget-gallery", NESK_WIDGET_GALLERY}, {"toolkit-render-demo", TOOLKIT_RENDER_DEMO},
    {"NeskMacWidgets", NESK_MAC_WIDGETS}, {"NeskSafari", NESK_SAFARI},
};

enum class Output { file, fullDevice, closedPipe };

struct Outcome {
    bool ended = false;  // false: still running when the bound passed, then killed
    int status = -1;     // exit status, or 128 + signal
    std::string out;     // for Output::file
    std::string err;
};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs args with standard input a pipe that nobody writes to or closes while the program runs (as a host
// that started it would hold it), standard output as asked, standard error to a file. A program still
// running after `bound` is killed: a hang fails the test instead of stalling the suite.
Outcome runHoldingInputOpen(std::vector<std::string> args, Output output, const std::filesystem::path& scratch,
                            std::chrono::milliseconds bound = 30s) {
    const auto outPath = scratch / "stdout";
    const auto errPath = scratch / "stderr";
    int input[2], closedOutput[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(closedOutput, O_CLOEXEC) != 0) return {};
    // The reading end goes before the program starts, so its very first write finds no reader.
    ::close(closedOutput[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int out = -1;
        switch (output) {
            case Output::file: out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); break;
            case Output::fullDevice: out = ::open("/dev/full", O_WRONLY); break;
            case Output::closedPipe: out = closedOutput[1]; break;
        }
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) ::_exit(126);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it: a program must not rely on inheriting SIG_IGN
        ::dup2(input[0], 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(closedOutput[1]);
    ::close(input[0]);
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (!outcome.ended) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            outcome.ended = true;
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    ::close(input[1]);
    if (output == Output::file) outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
    return outcome;
}

class Programs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "program-contract-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        // The tools read and write an app group's store: a fresh, empty one.
        ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(scratch); }

    std::filesystem::path scratch;
};

TEST_F(Programs, HelpAnswersAtOnceWhileStandardInputStaysOpen) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const auto result = runHoldingInputOpen({program.path, "--help"}, Output::file, scratch);
        ASSERT_TRUE(result.ended) << "still waiting, most likely on its standard input";
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("Usage"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// Every program a person can install says which version it is, at once, on standard output.
TEST_F(Programs, VersionAnswersAtOnceWhileStandardInputStaysOpen) {
    const Program installed[] = {{"nesk-widget-host", NESK_WIDGET_HOST}, {"nesk-notify", NESK_NOTIFY}, {"nesk-defaults", NESK_DEFAULTS},
                                 {"nesk-app", NESK_APP}, {"NeskMacWidgets", NESK_MAC_WIDGETS}, {"NeskSafari", NESK_SAFARI}};
    for (const Program& program : installed) {
        SCOPED_TRACE(program.name);
        const auto result = runHoldingInputOpen({program.path, "--version"}, Output::file, scratch);
        ASSERT_TRUE(result.ended) << "still waiting, most likely on its standard input";
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, std::string(program.name) + " 0.1.0\n");
        EXPECT_EQ(result.err, "");
    }
}

// nesk-widget-host running a command against the real extension, with limits that leave room for a
// sanitized build: these tests are about what the host prints, not about its limits.
std::vector<std::string> host(std::vector<std::string> command) {
    command.insert(command.begin(), {NESK_WIDGET_HOST, "--memory-limit", "1024", "--timeout", "20000"});
    return command;
}

// Commands that print, for every program; each must notice when what it printed went nowhere.
std::vector<std::vector<std::string>> printingCommands() {
    std::vector<std::vector<std::string>> commands;
    for (const Program& program : programs) commands.push_back({program.path, "--help"});
    const std::string now = "com.brolt.nesk.widget.now";
    commands.push_back(host({"timeline", now}));
    commands.push_back(host({"catalog", "--json"}));
    commands.push_back(host({"a11y", now, "--family", "medium"}));
    commands.push_back(host({"tap", now, "--family", "medium", "10", "10"}));
    commands.push_back({NESK_DEFAULTS, "path"});
    return commands;
}

TEST_F(Programs, OutputLostToAFullDeviceOrAClosedPipeIsAnError) {
    for (const auto& command : printingCommands()) {
        for (const Output output : {Output::fullDevice, Output::closedPipe}) {
            std::string line;
            for (const auto& arg : command) line += arg + " ";
            SCOPED_TRACE(line + (output == Output::fullDevice ? "> /dev/full" : "| (closed)"));
            const auto result = runHoldingInputOpen(command, output, scratch);
            ASSERT_TRUE(result.ended);
            EXPECT_EQ(result.status, 1) << "a closed pipe must not kill it silently, nor a lost output pass: " << result.err;
            EXPECT_NE(result.err.find("standard output"), std::string::npos) << result.err;
        }
    }
}

// Runs a program to its end with its output in files; standard input is held open and never read from.
Outcome run(std::vector<std::string> args, const std::filesystem::path& scratch) {
    return runHoldingInputOpen(std::move(args), Output::file, scratch);
}

TEST_F(Programs, NumbersThatAreNotFiniteAreRefused) {
    const std::string now = "com.brolt.nesk.widget.now";
    const std::string picture = (scratch / "now.png").string();
    const std::string folder = (scratch / "pictures").string();
    const std::vector<std::vector<std::string>> commands = {
        {NESK_WIDGET_HOST, "tap", now, "nan", "5"},
        {NESK_WIDGET_HOST, "tap", now, "5", "inf"},
        {NESK_WIDGET_HOST, "tap", now, "1e999", "5"},
        {NESK_WIDGET_HOST, "render", now, "-o", picture, "--scale", "nan"},
        {NESK_WIDGET_HOST, "render", now, "-o", picture, "--scale", "infinity"},
        {NESK_WIDGET_HOST, "gallery", "-o", folder, "--scale", "NaN"},
        {NESK_WIDGET_HOST, "--timeout", "nan", "catalog"},
        {NESK_WIDGET_HOST, "--memory-limit", "nan", "catalog"},
        {NESK_WIDGET_HOST, "--memory-limit", "inf", "catalog"},
        {NESK_NOTIFY, "observe", "org.example.name", "--timeout", "nan"},
        {NESK_NOTIFY, "observe", "org.example.name", "--timeout", "inf"},
        {NESK_WIDGET_GALLERY, folder, "nan"},
        {NESK_WIDGET_GALLERY, folder, "inf"},
        {TOOLKIT_RENDER_DEMO, folder, "nan"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[1] + " " + command[2] + " ... " + command.back());
        const auto result = run(command, scratch);
        ASSERT_TRUE(result.ended);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err, "");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(picture));
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

// The host builds only the subcommand its command line names: help still lists every one, a named one
// is found behind the host's own options and their values, and an unknown one is a usage error.
TEST_F(Programs, TheWidgetHostFindsItsSubcommandBehindItsOwnOptions) {
    const auto help = run({NESK_WIDGET_HOST, "--help"}, scratch);
    for (const char* name : {"catalog", "placeholder", "snapshot", "timeline", "press", "run-intent", "intents", "render",
                             "a11y", "tap", "gallery", "serve", "reload"})
        EXPECT_NE(help.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;

    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;  // in standard output, or else in standard error
    } cases[] = {
        {{"--timeout", "500", "timeline", "--help"}, 0, "timeline [OPTIONS] KIND"},
        {{"--timeout=500", "--memory-limit", "64", "press", "--help"}, 0, "press [OPTIONS] CONTROL_KIND"},
        {{"--extension", "timeline", "catalog", "--help"}, 0, "catalog [OPTIONS]"},  // a value that looks like a name
        {{"timelines", "com.brolt.nesk.widget.now"}, 1, "subcommand"},
        {{"--timeout", "500"}, 1, "subcommand"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{NESK_WIDGET_HOST};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[1] + " " + args.back());
        const auto result = run(args, scratch);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE((c.status == 0 ? result.out : result.err).find(c.says), std::string::npos) << result.out << result.err;
    }
}

TEST_F(Programs, AWidgetHostCommandRefusesAnOptionItDoesNotActOn) {
    const std::string now = "com.brolt.nesk.widget.now";
    const std::string png = (scratch / "now.png").string();
    const std::string svg = (scratch / "now.svg").string();
    const std::vector<std::vector<std::string>> commands = {
        {"render", now, "-o", png, "--json"},
        {"tap", now, "--json", "10", "10"},
        {"gallery", "-o", (scratch / "pictures").string(), "--json"},
        {"render", now, "-o", png, "--preview"},                            // only a snapshot request reads it
        {"a11y", now, "--preview", "--request", "timeline"},
        {"tap", now, "--preview", "--request", "placeholder", "10", "10"},
        {"timeline", now, "--preview"},
        {"placeholder", now, "--preview"},
        {"render", now, "-o", svg, "--scale", "2"},                         // an SVG has no pixels to scale
        {"press", "com.brolt.nesk.control.add", "--json"},
        {"catalog", "--family", "medium"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
        std::vector<std::string> args{NESK_WIDGET_HOST};
        args.insert(args.end(), command.begin(), command.end());
        const auto result = run(args, scratch);
        ASSERT_TRUE(result.ended);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err, "");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(png) || std::filesystem::exists(svg));
    }
}

TEST_F(Programs, AWidgetHostCommandTakesTheOptionsItActsOn) {
    const std::string now = "com.brolt.nesk.widget.now";
    const auto png = scratch / "now.png";
    const auto svg = scratch / "now.svg";
    const std::vector<std::vector<std::string>> commands = {
        {"snapshot", now, "--preview", "--json"},
        {"timeline", now, "--json"},
        {"a11y", now, "--json", "--preview", "--request", "snapshot"},
        {"render", now, "-o", png.string(), "--preview", "--request", "snapshot", "--scale", "1"},
        {"render", now, "-o", svg.string()},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[2]);
        const auto result = run(host(command), scratch);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.status, 0) << result.err;
    }
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_TRUE(std::filesystem::exists(svg));
}

}  // namespace
