#pragma once

#include <map>
#include <string>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GdkMonitor GdkMonitor;

namespace widgethost::serve {

// The connector name of each output ("DP-1", "HEADLESS-2"). On Wayland, where GTK 3 does not give it, it
// is asked of the compositor through xdg-output on GTK's own outputs, on a queue of its own (nothing on a
// compositor without xdg-output 2); on X11 it is the RandR output's name, GTK's monitor model.
std::map<GdkMonitor*, std::string> outputNames(GdkDisplay* display);

}  // namespace widgethost::serve
