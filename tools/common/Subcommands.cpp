/*
 * Picks the subcommand out of the raw arguments before CLI11 parses them, so that one entry can be
 * built instead of all. The constructor keeps the first positional argument and addTo compares it
 * with the entries. Every add therefore has to come before addTo, and addTo before parsing.
 */
#include "Subcommands.hpp"

#include <algorithm>

namespace tools {

Subcommands::Subcommands(int argc, char** argv, std::vector<std::string_view> valueOptions) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") return;
        if (argument.size() > 1 && argument.front() == '-') {
            // With "--timeout" in valueOptions, "--timeout 5 list" skips the 5 and names "list";
            // "--timeout=5" carries its value, so nothing more is skipped.
            const bool takesNext = argument.find('=') == std::string_view::npos &&
                                   std::find(valueOptions.begin(), valueOptions.end(), argument) != valueOptions.end();
            if (takesNext) ++i;
            continue;
        }
        named_ = argument;
        return;
    }
}

void Subcommands::add(std::string name, std::string description, Build build) {
    entries_.push_back(Entry{std::move(name), std::move(description), std::move(build)});
}

void Subcommands::addTo(CLI::App& app) {
    const bool namesOne = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == named_; });
    for (const Entry& entry : entries_) {
        if (namesOne && entry.name != named_) continue;
        entry.build(*app.add_subcommand(entry.name, entry.description));
    }
}

std::string Subcommands::parsed(const CLI::App& app) {
    const auto ran = app.get_subcommands();
    return ran.empty() ? std::string() : ran.front()->get_name();
}

}  // namespace tools
