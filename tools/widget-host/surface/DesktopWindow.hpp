#pragma once

typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkWidget GtkWidget;

namespace widgethost::serve {

// A window for the desktop itself, under the other windows, transparent where nothing is drawn, of
// width x height points at (left, top) points from output's top-left corner (the first output's when
// there is none): on a Wayland compositor with the layer-shell protocol, a surface on the bottom layer
// taking no keyboard focus and no room from other windows; on X11, a borderless window of the desktop
// type, below the others, on every workspace, in no taskbar or pager, never focused. It is not shown yet.
GtkWidget* makeDesktopWindow(GdkMonitor* output, int left, int top, int width, int height);

// Moves such a window to (left, top) points from output's top-left corner, on that output.
void moveDesktopWindow(GtkWidget* window, GdkMonitor* output, int left, int top);

}  // namespace widgethost::serve
