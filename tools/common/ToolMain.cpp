#include "ToolMain.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace tools {

int fail(std::string_view program, std::string_view message) {
    std::string line;
    line.append(program).append(": ").append(message).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
}

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void printError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

namespace {

// Flushes standard output; the cause of a failure, or nothing. The C++ streams, in step with the C ones
// (as they are unless a program says otherwise), write through the same buffer, and a write of theirs
// that failed leaves its error there too.
std::string flushStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return errno != 0 ? std::strerror(errno) : "write error";
    return {};
}

}  // namespace

int runTool(std::string_view program, const std::function<int()>& body) {
    std::signal(SIGPIPE, SIG_IGN);
    int code = 1;
    try {
        code = body();
    } catch (const std::bad_alloc&) {
        return fail(program, "out of memory");
    } catch (const std::exception& error) {
        return fail(program, error.what());
    } catch (...) {
        return fail(program, "unexpected error");
    }
    if (const std::string cause = flushStandardOutput(); !cause.empty()) {
        std::string message = "cannot write standard output: ";
        message += cause;
        fail(program, message);
        return code == 0 ? 1 : code;
    }
    return code;
}

}  // namespace tools
