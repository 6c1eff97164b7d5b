#include "ToolMain.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

namespace tools {

int fail(std::string_view program, std::string_view message) {
    std::cerr << program << ": " << message << '\n';
    return 1;
}

namespace {

// Flushes both the C++ and the C buffers of standard output; the cause of a failure, or nothing.
std::string flushStandardOutput() {
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout.good();
    const int savedErrno = errno;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || streamFailed) {
        const int cause = errno != 0 ? errno : savedErrno;
        return cause != 0 ? std::strerror(cause) : "write error";
    }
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

std::optional<int> parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 1;
    }
    return std::nullopt;
}

CLI::Validator finiteNumber() {
    return CLI::Validator(
        [](const std::string& text) {
            double value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (!text.empty() && error == std::errc() && stop == end && std::isfinite(value)) return std::string();
            return "'" + text + "' is not a finite number";
        },
        "NUMBER");
}

}  // namespace tools
