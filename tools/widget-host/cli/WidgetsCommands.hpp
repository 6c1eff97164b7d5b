#pragma once

#include "Host.hpp"

#include "CommandLine.hpp"

#include <optional>
#include <string>

namespace widgethost {

// `widgets list`, `catalog`, `add`, `remove`, `move` and `resize`: the person's desktop as desktop.json
// holds it, edited with the desktop model's rules (the kinds and families the extension offers, one place
// each, 64 widgets at most) and written whole or not at all. They edit the file; a live host running reads
// it when it starts.
struct WidgetsOptions {
    std::string desktop;  // the file; empty: $XDG_CONFIG_HOME/nesk-widget-host/desktop.json
    bool json = false;
    std::string locale;
    std::string kind, id, family, output, anchor;
    double x = 0, y = 0;
};

void addWidgetsCommands(tools::CommandLine& line, WidgetsOptions& options, std::optional<Host>& host);

}  // namespace widgethost
