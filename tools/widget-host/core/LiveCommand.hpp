#pragma once

#include "HostOptions.hpp"

#include <string>

namespace widgethost::serve {

struct ServeOptions {
    int port = 0;         // 0: a free port
    std::string desktop;  // the placements file; empty: $XDG_CONFIG_HOME/nesk-widget-host/desktop.json
    bool surface = false;  // the widgets on the session's desktop too
};

// `serve` as the host's command line gave it: what the live desktop module is started with.
struct LiveCommand {
    HostOptions host;
    ServeOptions serve;
};

}  // namespace widgethost::serve

// The module's one entry point.
extern "C" int widget_host_live_main(const widgethost::serve::LiveCommand* command);
