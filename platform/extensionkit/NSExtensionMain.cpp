#include "extensionkit/NSExtensionMain.hpp"

#include <csignal>

#include <unistd.h>

#include "extensionkit/NativeMessagingLoop.hpp"

namespace extensionkit {

int NSExtensionMain(int /*argc*/, char* /*argv*/[], const PrincipalClassFactory& makeHandler) {
    // A browser that closes its end while a reply is written is a normal end, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    const auto end = runNativeMessaging(STDIN_FILENO, STDOUT_FILENO, makeHandler);
    return end == NativeMessagingEnd::requestNotCompleted ? 1 : 0;
}

}  // namespace extensionkit
