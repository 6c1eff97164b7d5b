/*
 * Builds the borderless, transparent windows the widgets and edit mode draw on, and places them.
 * Both make functions follow one path: create a GTK toplevel, set it up as a layer surface where
 * the compositor supports that or by window manager hints otherwise, place it through
 * moveDesktopWindow, then set its visual and size. They return it unshown, and the set-up has to
 * come before the window is realized. moveDesktopWindow serves new and shown windows alike, and
 * asks the window itself which of the two kinds it is.
 */
#include "DesktopWindow.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

namespace widgethost::serve {

GtkWidget* makeDesktopWindow(GdkMonitor* output, int left, int top, int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* asWindow = GTK_WINDOW(window);
    // No frame of GTK's own either: on Wayland that would draw nothing but take the input shape over.
    gtk_window_set_decorated(asWindow, FALSE);
    if (gtk_layer_is_supported()) {
        // Has to run before the window is realized, and before the other layer calls. It also
        // makes gtk_layer_is_layer_window true, which moveDesktopWindow relies on to choose
        // margins over screen coordinates.
        gtk_layer_init_for_window(asWindow);
        gtk_layer_set_namespace(asWindow, "nesk-widget");
        gtk_layer_set_layer(asWindow, GTK_LAYER_SHELL_LAYER_BOTTOM);
        gtk_layer_set_keyboard_mode(asWindow, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        // Anchored to these two edges alone, the surface keeps its own size and its top and left
        // margins act as its position; a margin on an edge without an anchor has no effect.
        gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    } else {
        gtk_window_set_type_hint(asWindow, GDK_WINDOW_TYPE_HINT_DESKTOP);
        gtk_window_set_keep_below(asWindow, TRUE);
        gtk_window_stick(asWindow);
        gtk_window_set_skip_taskbar_hint(asWindow, TRUE);
        gtk_window_set_skip_pager_hint(asWindow, TRUE);
        gtk_window_set_accept_focus(asWindow, FALSE);
        gtk_window_set_focus_on_map(asWindow, FALSE);
    }
    moveDesktopWindow(window, output, left, top);
    // The visual can only be chosen before the window is realized. With no RGBA visual the window
    // keeps its default one; app-paintable keeps GTK from drawing the theme's background over the
    // transparency.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_widget_set_size_request(window, width, height);
    gtk_window_set_default_size(asWindow, width, height);
    return window;
}

GtkWidget* makeFloatingWindow(FloatingRole role, GdkMonitor* output, int left, int top, int width, int height) {
    const bool layered = gtk_layer_is_supported();
    // Callers must be ready for null here; it is returned before a window is created, so there is
    // nothing to destroy.
    if (role == FloatingRole::wallpaper && !layered) return nullptr;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* asWindow = GTK_WINDOW(window);
    gtk_window_set_decorated(asWindow, FALSE);
    if (layered) {
        gtk_layer_init_for_window(asWindow);
        gtk_layer_set_namespace(asWindow, "nesk-widget-editing");
        // The last branch is the wallpaper's, the one role left by then.
        const GtkLayerShellLayer layer = role == FloatingRole::dialog || role == FloatingRole::notice ? GTK_LAYER_SHELL_LAYER_TOP
                                         : role == FloatingRole::dragged                            ? GTK_LAYER_SHELL_LAYER_OVERLAY
                                         : role == FloatingRole::landing                            ? GTK_LAYER_SHELL_LAYER_BOTTOM
                                                                                                    : GTK_LAYER_SHELL_LAYER_BACKGROUND;
        gtk_layer_set_layer(asWindow, layer);
        // Only the dialog gets the keyboard, since its search field and the editing keys need it;
        // the other roles leave it where it was.
        gtk_layer_set_keyboard_mode(asWindow, role == FloatingRole::dialog ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
        // Not pushed aside by panels' exclusive zones: the places are the output's own.
        gtk_layer_set_exclusive_zone(asWindow, -1);
    } else {
        // The last branch is the landing's alone, as the wallpaper has already returned without
        // layer shell.
        gtk_window_set_type_hint(asWindow, role == FloatingRole::dialog   ? GDK_WINDOW_TYPE_HINT_DIALOG
                                           : role == FloatingRole::notice ? GDK_WINDOW_TYPE_HINT_NOTIFICATION
                                           : role == FloatingRole::dragged ? GDK_WINDOW_TYPE_HINT_DND
                                                                            : GDK_WINDOW_TYPE_HINT_DESKTOP);
        gtk_window_set_skip_taskbar_hint(asWindow, role != FloatingRole::dialog);
        gtk_window_set_skip_pager_hint(asWindow, TRUE);
        gtk_window_stick(asWindow);
        if (role == FloatingRole::dialog) {
            gtk_window_set_keep_above(asWindow, TRUE);
        } else {
            gtk_window_set_accept_focus(asWindow, FALSE);
            gtk_window_set_focus_on_map(asWindow, FALSE);
            // The landing mark stays down with the widgets, while the notice and the dragged
            // picture go above the windows.
            if (role == FloatingRole::landing) gtk_window_set_keep_below(asWindow, TRUE);
            else gtk_window_set_keep_above(asWindow, TRUE);
        }
    }
    moveDesktopWindow(window, output, left, top);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_widget_set_size_request(window, width, height);
    gtk_window_set_default_size(asWindow, width, height);
    if (role == FloatingRole::dragged || role == FloatingRole::landing) passInputThrough(window);
    return window;
}

void passInputThrough(GtkWidget* window) {
    // An empty input region, set again whenever the window is realized.
    const auto empty = [](GtkWidget* shown, gpointer) {
        cairo_region_t* none = cairo_region_create();
        gtk_widget_input_shape_combine_region(shown, none);
        cairo_region_destroy(none);
    };
    // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    // The region is empty rather than null, because null would remove the shape and give the
    // window its whole input back.
    g_signal_connect(window, "realize", G_CALLBACK(+empty), nullptr);
    // A window realized earlier has already emitted the signal, so the shape is set directly.
    if (gtk_widget_get_realized(window)) empty(window, nullptr);
}

void moveDesktopWindow(GtkWidget* window, GdkMonitor* output, int left, int top) {
    auto* asWindow = GTK_WINDOW(window);
    if (gtk_layer_is_layer_window(asWindow)) {
        // A layer surface moved to another output is mapped again there; on its own output it only moves.
        if (output && gtk_layer_get_monitor(asWindow) != output) gtk_layer_set_monitor(asWindow, output);
        gtk_layer_set_margin(asWindow, GTK_LAYER_SHELL_EDGE_TOP, top);
        gtk_layer_set_margin(asWindow, GTK_LAYER_SHELL_EDGE_LEFT, left);
        // The new margins take effect with the surface's next commit, made here: GTK draws a surface that
        // lies off every output (as a scale change can leave one) only once the compositor asks for a
        // frame, which it never does there.
        GdkWindow* shown = gtk_widget_get_window(window);
        // A window not yet realized has no GdkWindow, so nothing is committed when the make
        // functions call this.
        if (shown && GDK_IS_WAYLAND_WINDOW(shown))
            if (wl_surface* surface = gdk_wayland_window_get_wl_surface(shown)) wl_surface_commit(surface);
        return;
    }
    // GTK places these windows in coordinates of the whole layout, so the output's origin is
    // added: left 24 on an output starting at x 1920 gives 1944. Without an output the origin
    // stays 0, 0.
    GdkRectangle area{0, 0, 0, 0};
    if (output) gdk_monitor_get_geometry(output, &area);
    gtk_window_move(asWindow, area.x + left, area.y + top);
}

}  // namespace widgethost::serve
