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

#include <functional>
#include <string>
#include <string_view>

namespace tools {

int runTool(std::string_view program, const std::function<int()>& body);

// Prints "PROGRAM: MESSAGE" on standard error and returns 1, the exit code of a failed command.
int fail(std::string_view program, std::string_view message);

// Writes text on standard output, or on standard error (runTool checks standard output at the end).
void print(std::string_view text);
void printError(std::string_view text);

}  // namespace tools
