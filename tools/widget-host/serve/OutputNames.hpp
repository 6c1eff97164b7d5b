#pragma once

#include <map>
#include <string>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GdkMonitor GdkMonitor;

namespace widgethost::serve {

// The connector name of each output of a Wayland display ("DP-1", "HEADLESS-2"), which GTK 3 does not
// give: asked of the compositor through xdg-output on GTK's own outputs, on a queue of its own. Empty on
// another display, or a compositor without xdg-output 2.
std::map<GdkMonitor*, std::string> outputNames(GdkDisplay* display);

}  // namespace widgethost::serve
