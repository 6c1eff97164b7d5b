#pragma once

#include "LiveCommand.hpp"

#include "CommandLine.hpp"

#include <string>

namespace widgethost::serve {

struct ReloadOptions {
    std::string kind;  // empty: every widget
};

// `serve` and `reload` on the host's command line: what they do, and their options.
extern const char* const serveDescription;
extern const char* const reloadDescription;
void addServeOptions(tools::Command& serve, ServeOptions& options);
void addReloadOptions(tools::Command& reload, ReloadOptions& options);

// Runs `serve`. The live desktop (its web server, GIO) is a module of its own, libwidget_host_live.so beside
// the drawing library, loaded only here: the host's other commands start without those libraries.
int runLiveCommand(const LiveCommand& command);
// Asks the running host to reload timelines, through WidgetCenter.
int reloadCommand(const ReloadOptions& options);

}  // namespace widgethost::serve
