#include "widgetkit/ExtensionMain.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

namespace widgetkit {
namespace {

bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) return true;
    return false;
}

std::string_view programName(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0') return "extension";
    const std::string_view path = argv[0];
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Prints the usage on standard output without touching standard input; 1 with a message on standard
// error when it could not be written.
int printUsage(std::string_view program) {
    std::string usage = "Usage: ";
    usage += program;
    usage +=
        " [--help]\n"
        "A widget extension. A widget host starts it with pipes on its standard input and output and sends it\n"
        "one JSON request per line; it answers each with one JSON line and ends when its input ends.\n"
        "It takes no options; --help prints this and exits.\n";
    errno = 0;
    if (writeAll(STDOUT_FILENO, usage)) return 0;
    std::string message(program);
    message += ": cannot write standard output: ";
    message += errno != 0 ? std::strerror(errno) : "write error";
    message += "\n";
    writeAll(STDERR_FILENO, message);
    return 1;
}

}  // namespace

int serveExtension(ExtensionDescription extension) {
    const ExtensionServer server(std::move(extension));
    return server.serve(0, 1);
}

int NSExtensionMain(int argc, char** argv, int (*bundleMain)()) {
    std::signal(SIGPIPE, SIG_IGN);
    if (asksForHelp(argc, argv)) return printUsage(programName(argc, argv));
    bundleMain();
    return 0;
}

}  // namespace widgetkit
