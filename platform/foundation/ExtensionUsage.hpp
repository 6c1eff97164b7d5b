// How an extension answers --help. An extension is started by a host with pipes on its standard input and
// output and takes no options; asked for help (by a person), it prints its usage at once, without
// reading its input, and ends. Header-only, so that an extension needs no library for it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

namespace detail {

inline bool writeWhole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace detail

// When argv holds --help or -h: prints "Usage: PROGRAM [--help] [--version]" and description on standard
// output; when it holds --version: "PROGRAM VERSION" (the build's PRODUCT_VERSION). Gives the exit code
// (0, or 1 with a message on standard error when the answer could not be written). Nothing when neither
// was asked for.
inline std::optional<int> answerHelpRequest(int argc, char** argv, std::string_view description) {
    bool asked = false, version = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) asked = true;
        if (argv[i] != nullptr && std::strcmp(argv[i], "--version") == 0) version = true;
    }
    if (!asked && !version) return std::nullopt;

    std::string_view program = "extension";
    if (argc >= 1 && argv[0] != nullptr && argv[0][0] != '\0') {
        program = argv[0];
        if (const auto slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
    }
    std::string usage;
    if (asked) {
        usage = "Usage: ";
        usage += program;
        usage += " [--help] [--version]\n";
        usage += description;
    } else {
        usage = program;
        usage += " " PRODUCT_VERSION "\n";
    }
    errno = 0;
    if (detail::writeWhole(STDOUT_FILENO, usage)) return 0;
    std::string message(program);
    message += ": cannot write standard output: ";
    message += errno != 0 ? std::strerror(errno) : "write error";
    message += "\n";
    detail::writeWhole(STDERR_FILENO, message);
    return 1;
}

}  // namespace foundation
