/*
 * Prepares the extension process and connects an ExtensionServer to its standard streams.
 */
#include "widgetkit/ExtensionMain.hpp"

#include "foundation/ExtensionUsage.hpp"

#include <csignal>
#include <string_view>

namespace widgetkit {
namespace {

constexpr std::string_view description =
    "A widget extension. A widget host starts it with pipes on its standard input and output and sends it\n"
    "one JSON request per line; it answers each with one JSON line and ends when its input ends.\n"
    "It takes no options; --help prints this and --version its version.\n";

}  // namespace

int serveExtension(ExtensionDescription extension) {
    const ExtensionServer server(std::move(extension));
    // Descriptors 0 and 1 are standard input and output, so anything else printed to standard
    // output would corrupt the reply stream.
    return server.serve(0, 1);
}

int NSExtensionMain(int argc, char** argv, int (*bundleMain)()) {
    // With the signal ignored, writing to a closed pipe fails with an error that the serve loop
    // turns into a normal end.
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto code = foundation::answerHelpRequest(argc, argv, description)) return *code;
    bundleMain();
    return 0;
}

}  // namespace widgetkit
