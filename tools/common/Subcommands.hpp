// Subcommands built on demand.
//
// Building a CLI11 subcommand and its options costs far more than parsing a command line: a program with
// a dozen subcommands spends most of a short run setting up ones it will not use. Subcommands holds how to
// build each one and adds to the app only the one the command line names, or every one when it names none
// of them (so that --help and a usage error list them all).
//
//   tools::Subcommands commands(argc, argv, {"--extension"});
//   commands.add("timeline", "ask a widget for its timeline", [&](CLI::App& c) { c.add_flag("--json", json); });
//   commands.addTo(app);
//   if (const auto code = tools::parse(app, argc, argv)) return *code;
//   if (commands.parsed(app) == "timeline") ...
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class Subcommands {
public:
    using Build = std::function<void(CLI::App&)>;

    // valueOptions: the app's own options that take a value as the next argument ("--timeout 5"), so that
    // the value is not taken for the subcommand's name.
    Subcommands(int argc, char** argv, std::vector<std::string_view> valueOptions);

    // build adds the subcommand's options, flags and checks.
    void add(std::string name, std::string description, Build build);
    void addTo(CLI::App& app);

    // The name of the subcommand the parsed command line ran; empty when it ran none.
    static std::string parsed(const CLI::App& app);

private:
    struct Entry {
        std::string name;
        std::string description;
        Build build;
    };
    std::string named_;  // the first argument that is neither an option nor an option's value
    std::vector<Entry> entries_;
};

}  // namespace tools
