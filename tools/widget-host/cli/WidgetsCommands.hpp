#pragma once

#include "Host.hpp"

#include "CommandLine.hpp"

#include <optional>
#include <string>

namespace widgethost {

// `widgets list`, `catalog`, `add`, `remove`, `move`, `resize`, `undo` and `edit`: the person's desktop, edited with
// the desktop model's rules (the kinds and families the extension offers, one place each, 64 widgets at
// most). While a host runs on the session bus they go through it (RunningHost), which shows the edit at
// once and saves it; otherwise, or with --desktop FILE, they edit desktop.json itself, written whole or not
// at all (a host following that file takes the change in). Undo is the running host's alone.
struct WidgetsOptions {
    std::string desktop;  // the file; empty: $XDG_CONFIG_HOME/nesk-widget-host/desktop.json
    bool json = false;
    std::string locale;
    std::string kind, id, family, output, anchor;
    double x = 0, y = 0;
    bool done = false;  // widgets edit --done
};

void addWidgetsCommands(tools::CommandLine& line, WidgetsOptions& options, std::optional<Host>& host);

}  // namespace widgethost
