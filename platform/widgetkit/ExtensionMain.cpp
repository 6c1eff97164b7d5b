#include "widgetkit/ExtensionMain.hpp"

#include <csignal>

namespace widgetkit {

int serveExtension(ExtensionDescription extension) {
    const ExtensionServer server(std::move(extension));
    return server.serve(0, 1);
}

int NSExtensionMain(int /*argc*/, char** /*argv*/, int (*bundleMain)()) {
    std::signal(SIGPIPE, SIG_IGN);
    bundleMain();
    return 0;
}

}  // namespace widgetkit
