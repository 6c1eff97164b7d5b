// Parsing a command line built with CLI11, for the tools that use it.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>

namespace tools {

// Parses the command line. Nothing when the program should go on; otherwise the exit code: 0 after
// --help, 1 after a usage error (printed by CLI11 with a pointer to --help), as for every other failure.
std::optional<int> parse(CLI::App& app, int argc, char** argv);

// Refuses NaN and the infinities, which CLI11's range checks let through (every comparison with NaN is false).
CLI::Validator finiteNumber();

}  // namespace tools
