#pragma once

#include "widgetkit/ExtensionServer.hpp"
#include "widgetkit/WidgetBundle.hpp"

#include <filesystem>

namespace widgetkit {

// Hands an extension to the host and serves the host's requests on standard input/output until the host
// closes the pipe; returns 0.
int serveExtension(ExtensionDescription extension);

// A widget bundle's main(): hands the bundle's members and intents, with the bundle resources at
// resources, to the host.
template <WidgetBundle B>
int widgetBundleMain(std::filesystem::path resources) {
    const B bundle;
    return serveExtension(ExtensionDescription{bundle.body(), B::intents(), std::move(resources)});
}

// The extension process's entry: prepares the process (a closed pipe ends it quietly rather than by a
// signal), runs the bundle's main() and returns 0 when it returns. The host passes no arguments; only
// --help (or -h) is read: it prints a short usage and returns at once, without reading the input or
// running the bundle (1 when the usage could not be written).
int NSExtensionMain(int argc, char** argv, int (*bundleMain)());

}  // namespace widgetkit
