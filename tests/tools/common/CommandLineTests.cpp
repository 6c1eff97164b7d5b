// The table-driven command line on its own: what each kind of argument ends up as, and every usage error.
// Usage errors and help are printed (to standard error and output); here only their outcome is checked.

#include "CommandLine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A small program: a global --timeout and a "draw" command with a kind, a flag, a choice, a number,
// an optional second positional and a check across options.
struct Program {
    long long timeout = 3000;
    std::string kind, family = "small", output;
    bool json = false;
    double scale = 2, x = 0;
    bool ran = false;

    tools::CommandLine::Parsed parse(std::vector<std::string> args) {
        tools::CommandLine line("program", "A program.");
        line.options().option("--timeout", timeout, "time limit").range(1, 600000);
        line.command("draw", "draw a widget", [&](tools::Command& draw) {
            draw.positional("KIND", kind, "widget kind").required();
            draw.positional("X", x, "where");
            draw.flag("--json", json, "as JSON");
            draw.option("--family", family, "size").oneOf({"small", "medium"});
            draw.option("-o,--output", output, "file");
            draw.option("--scale", scale, "pixels per point").range(0.25, 8);
            draw.validate([&](const tools::Command& parsed) {
                return parsed.given("--scale") && output.empty() ? std::string("--scale needs --output") : std::string();
            });
            draw.runs([&] {
                ran = true;
                return 7;
            });
        });
        line.command("other", "another command", [](tools::Command& other) { other.runs([] { return 0; }); });
        line.command("group one", "a command of a group", [&](tools::Command& one) {
            one.positional("KIND", kind, "widget kind").required();
            one.runs([] { return 11; });
        });
        line.command("group two", "another of the group", [](tools::Command& two) { two.runs([] { return 12; }); });
        std::vector<char*> argv{const_cast<char*>("program")};
        for (auto& arg : args) argv.push_back(arg.data());
        return line.parse(static_cast<int>(argv.size()), argv.data());
    }
};

TEST(CommandLine, TakesEachKindOfArgument) {
    Program p;
    const auto parsed = p.parse({"--timeout=500", "draw", "k", "-2.5", "--json", "--family", "medium", "-o", "out.png", "--scale=1.5"});
    ASSERT_TRUE(parsed.run);
    EXPECT_EQ(parsed.run(), 7);
    EXPECT_TRUE(p.ran);
    EXPECT_EQ(p.timeout, 500);
    EXPECT_EQ(p.kind, "k");
    EXPECT_EQ(p.x, -2.5);  // a negative number is a value, not an option
    EXPECT_TRUE(p.json);
    EXPECT_EQ(p.family, "medium");
    EXPECT_EQ(p.output, "out.png");
    EXPECT_EQ(p.scale, 1.5);

    // A command of a group is named by both its words.
    Program grouped;
    const auto one = grouped.parse({"group", "one", "k"});
    ASSERT_TRUE(one.run);
    EXPECT_EQ(one.run(), 11);
    EXPECT_EQ(grouped.kind, "k");
    const auto two = Program().parse({"--timeout", "5", "group", "two"});
    ASSERT_TRUE(two.run);
    EXPECT_EQ(two.run(), 12);

    Program dashes;
    ASSERT_TRUE(dashes.parse({"draw", "--", "--json"}).run);  // after --, everything is positional
    EXPECT_EQ(dashes.kind, "--json");
    EXPECT_FALSE(dashes.json);
}

TEST(CommandLine, HelpEndsTheProgramWithoutAnError) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"draw", "--help"}, {"group", "one", "--help"}, {"--timeout", "5", "draw", "k", "-h"}}) {
        Program p;
        const auto parsed = p.parse(args);
        EXPECT_FALSE(parsed.run) << args.front();
        EXPECT_EQ(parsed.exitCode, 0) << args.front();
    }
}

TEST(CommandLine, RefusesEveryUsageError) {
    const std::vector<std::vector<std::string>> lines = {
        {},                                        // no command
        {"--timeout", "5"},                        // still none
        {"drew", "k"},                             // not a command
        {"--timeout", "0", "draw", "k"},           // out of range
        {"--timeout", "5.5", "draw", "k"},         // not a whole number
        {"--timeout"},                             // no value
        {"--verbose", "draw", "k"},                // unknown option of the program
        {"draw"},                                  // a required positional missing
        {"draw", "k", "1", "2"},                   // one positional too many
        {"draw", "k", "--colour", "red"},          // unknown option of the command
        {"draw", "k", "--json=yes"},               // a flag takes no value
        {"draw", "k", "--family", "large"},        // not a choice
        {"draw", "k", "-o", "f", "--scale", "nan"},  // not finite
        {"draw", "k", "-o", "f", "--scale", "inf"},
        {"draw", "k", "-o", "f", "--scale", "9"},
        {"draw", "k", "nan"},                      // a positional number that is not finite
        {"draw", "k", "--scale", "2"},             // the command's own check
        {"group"},                                 // a group without its command
        {"group", "three"},                        // not one of the group's
        {"group", "one"},                          // the group's command without its positional
    };
    for (const auto& args : lines) {
        std::string line;
        for (const auto& arg : args) line += arg + " ";
        Program p;
        const auto parsed = p.parse(args);
        EXPECT_FALSE(parsed.run) << line;
        EXPECT_EQ(parsed.exitCode, 1) << line;
        EXPECT_FALSE(p.ran) << line;
    }
}

}  // namespace
