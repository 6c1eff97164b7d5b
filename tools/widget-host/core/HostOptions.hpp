#pragma once

#include <string>

namespace widgethost {

inline constexpr const char* program = "nesk-widget-host";  // how the host names itself in messages
inline constexpr int exitFailure = 1;       // bad use, an error reply, an extension that cannot be started
inline constexpr int exitLimitOrCrash = 2;  // the extension hit a limit, died or answered garbage

// What a person sets for every command of the host: which extension, and its limits.
struct HostOptions {
    std::string extension;  // empty: ../libexec/nesk/NeskMacWidgets from the host
    long long timeoutMs = 3000;
    double memoryLimitMB = 30;
};

}  // namespace widgethost
