#include "extensionkit/NSExtensionMain.hpp"

#include <csignal>
#include <string_view>

#include <unistd.h>

#include "foundation/ExtensionUsage.hpp"
#include "extensionkit/NativeMessagingLoop.hpp"

namespace extensionkit {
namespace {

constexpr std::string_view description =
    "A browser's native-messaging host. The browser starts it with pipes on its standard input and output\n"
    "and sends each request as a 32-bit length in native byte order followed by that many bytes of JSON;\n"
    "each reply is framed the same way. It ends when its input ends. The browser's arguments (the caller's\n"
    "origin) are not needed; --help prints this and --version its version.\n";

}  // namespace

int NSExtensionMain(int argc, char* argv[], const PrincipalClassFactory& makeHandler) {
    // A browser that closes its end while a reply is written is a normal end, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto code = foundation::answerHelpRequest(argc, argv, description)) return *code;
    const auto end = runNativeMessaging(STDIN_FILENO, STDOUT_FILENO, makeHandler);
    return end == NativeMessagingEnd::requestNotCompleted ? 1 : 0;
}

}  // namespace extensionkit
