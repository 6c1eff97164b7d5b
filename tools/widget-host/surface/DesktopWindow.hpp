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

// What a window above the desktop's widgets is for: it decides its layer, its keyboard and, on X11, its type.
enum class FloatingRole {
    dialog,     // the gallery: over the windows, taking the keyboard while it is shown
    notice,     // a short notice over the windows (the undo of a removal), taking no keyboard
    dragged,    // a picture following the pointer, over everything, taking no input at all
    landing,    // where a dragged widget will land: among the widgets, taking no input at all
    wallpaper,  // the whole output below the widgets, for clicks on the wallpaper; none on X11
};

// A window of that role, of width x height points at (left, top) points from output's top-left corner,
// transparent where nothing is drawn; not shown yet. On Wayland a layer surface (the top layer for the
// dialog and the notice, the overlay for what is dragged, the bottom for the landing, the background for
// the wallpaper); on X11 a window of the matching type. Nothing for the wallpaper on X11, which has no
// window of the host's below the widgets.
GtkWidget* makeFloatingWindow(FloatingRole role, GdkMonitor* output, int left, int top, int width, int height);

// Gives window no input at all: clicks and motion go through it.
void passInputThrough(GtkWidget* window);

// Moves such a window to (left, top) points from output's top-left corner, on that output.
void moveDesktopWindow(GtkWidget* window, GdkMonitor* output, int left, int top);

}  // namespace widgethost::serve
