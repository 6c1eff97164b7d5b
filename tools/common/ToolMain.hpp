// The frame every command-line tool runs in.
//
//   int main(int argc, char** argv) {
//       return tools::runTool("nesk-defaults", [&] { ... return 0; });
//   }
//
// runTool ignores SIGPIPE (a closed output pipe becomes a write error, not a silent death), runs the body,
// turns any exception that escapes it into "PROGRAM: MESSAGE" and exit 1, and after a successful body
// flushes standard output and checks it: output lost to a full device or a closed pipe is exit 1 with a
// message, never a silent success.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

int runTool(std::string_view program, const std::function<int()>& body);

// Prints "PROGRAM: MESSAGE" on standard error and returns 1, the exit code of a failed command.
int fail(std::string_view program, std::string_view message);

// Parses the command line. Nothing when the program should go on; otherwise the exit code: 0 after
// --help, 1 after a usage error (printed by CLI11 with a pointer to --help), as for every other failure.
std::optional<int> parse(CLI::App& app, int argc, char** argv);

// Refuses NaN and the infinities, which CLI11's range checks let through (every comparison with NaN is false).
CLI::Validator finiteNumber();

}  // namespace tools
