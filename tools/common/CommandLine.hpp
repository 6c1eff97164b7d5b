#pragma once

// A program's command line written as a table: its own options, then its commands, each with its name,
// description, options and positional arguments, each option with its names, help and checks. Only the
// command the line names is built, and nothing here uses the C++ streams: a program started once per
// request pays for parsing its line and nothing else.
//
//   tools::CommandLine line("nesk-widget-host", "The stand-in widget host.");
//   line.options().option("--timeout", timeoutMs, "time limit of each request, in ms").range(1, 600000);
//   line.command("timeline", "ask a widget for its timeline", [&](tools::Command& timeline) {
//       timeline.positional("KIND", kind, "widget kind").required();
//       timeline.flag("--json", json, "print the reply as JSON");
//       timeline.runs([&] { return showTimeline(kind, json); });
//   });
//   const auto parsed = line.parse(argc, argv);  // --help and usage errors are printed here
//   if (!parsed.run) return parsed.exitCode;      // 0 after --help, 1 after a usage error
//   return parsed.run();
//
// Values follow their option ("--timeout 500") or are joined to it ("--timeout=500"). A usage error names
// what it refuses and points to --help.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

// A check of one value: the reason it is refused, or empty.
using ValueCheck = std::function<std::string(const std::string& value)>;

class Option {
public:
    Option& required();
    // A finite number from low to high.
    Option& range(double low, double high);
    // One of names.
    Option& oneOf(std::vector<std::string> names);
    // Any other check; typeName stands for the value in help ("LOCALE").
    Option& check(ValueCheck check, std::string typeName);

private:
    friend class Command;
    friend class CommandLine;
    std::vector<std::string> names_;  // "-o", "--output"; a positional's one name, "KIND"
    std::string help_;
    std::string typeName_;            // TEXT, NUMBER, INT, {a,b}; empty for a flag
    std::optional<std::pair<double, double>> range_;  // the values range() allows
    bool positional_ = false;
    bool required_ = false;
    bool* flag_ = nullptr;            // a flag's target
    ValueCheck store_;                // parses the value into its target: the reason it cannot, or empty
    std::vector<ValueCheck> checks_;
    bool given_ = false;
};

class Command {
public:
    Option& option(const std::string& names, std::string& target, std::string help);
    Option& option(const std::string& names, double& target, std::string help);
    Option& option(const std::string& names, long long& target, std::string help);
    Option& option(const std::string& names, int& target, std::string help);
    Option& flag(const std::string& names, bool& target, std::string help);
    Option& positional(const std::string& name, std::string& target, std::string help);
    Option& positional(const std::string& name, double& target, std::string help);
    // A check of the command once every value is in: the reason it is refused, or empty.
    void validate(std::function<std::string(const Command& command)> check);
    // Whether the line gave the option of that name.
    bool given(std::string_view name) const;
    // What the command does once its line is parsed: the program's exit code.
    void runs(std::function<int()> action) { action_ = std::move(action); }

private:
    friend class CommandLine;
    Option& add(const std::string& names, std::string help, std::string typeName, ValueCheck store);
    Option* find(std::string_view name);
    std::string usage(const std::string& program) const;
    std::string help(const std::string& program, const std::string& description) const;

    std::string name_;
    std::vector<std::unique_ptr<Option>> options_;
    std::vector<std::function<std::string(const Command&)>> validations_;
    std::function<int()> action_;
};

class CommandLine {
public:
    CommandLine(std::string program, std::string description);

    // The program's own options, given before the command.
    Command& options() { return global_; }
    // A command; build adds its options, and runs only for the command the line names. A name of two words
    // ("widgets list") is one of a group of commands, named by both.
    void command(std::string name, std::string description, std::function<void(Command&)> build);

    struct Parsed {
        std::function<int()> run;  // the named command's action; empty: the program ends with exitCode
        int exitCode = 0;
    };
    Parsed parse(int argc, char** argv);

private:
    struct Entry {
        std::string name;
        std::string description;
        std::function<void(Command&)> build;
    };
    std::string help() const;
    int usageError(const std::string& reason) const;

    std::string program_;
    std::string description_;
    Command global_;
    Command command_;  // the command the line names, once built
    std::vector<Entry> commands_;
};

}  // namespace tools
