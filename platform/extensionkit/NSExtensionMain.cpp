#include "extensionkit/NSExtensionMain.hpp"

#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include <cerrno>
#include <unistd.h>

#include "extensionkit/FileDescriptorIO.hpp"
#include "extensionkit/NativeMessagingLoop.hpp"

namespace extensionkit {
namespace {

bool asksForHelp(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) return true;
    return false;
}

std::string_view programName(int argc, char* argv[]) {
    if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0') return "extension";
    const std::string_view path = argv[0];
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Prints the usage on standard output without touching standard input; 1 with a message on standard
// error when it could not be written.
int printUsage(std::string_view program) {
    std::string usage = "Usage: ";
    usage += program;
    usage +=
        " [--help]\n"
        "A browser's native-messaging host. The browser starts it with pipes on its standard input and output\n"
        "and sends each request as a 32-bit length in native byte order followed by that many bytes of JSON;\n"
        "each reply is framed the same way. It ends when its input ends. The browser's arguments (the caller's\n"
        "origin) are not needed; --help prints this and exits.\n";
    errno = 0;
    if (writeFully(STDOUT_FILENO, usage.data(), usage.size())) return 0;
    std::string message(program);
    message += ": cannot write standard output: ";
    message += errno != 0 ? std::strerror(errno) : "write error";
    message += "\n";
    writeFully(STDERR_FILENO, message.data(), message.size());
    return 1;
}

}  // namespace

int NSExtensionMain(int argc, char* argv[], const PrincipalClassFactory& makeHandler) {
    // A browser that closes its end while a reply is written is a normal end, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    if (asksForHelp(argc, argv)) return printUsage(programName(argc, argv));
    const auto end = runNativeMessaging(STDIN_FILENO, STDOUT_FILENO, makeHandler);
    return end == NativeMessagingEnd::requestNotCompleted ? 1 : 0;
}

}  // namespace extensionkit
