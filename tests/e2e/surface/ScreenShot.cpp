// Saves the whole screen of the X display as a PNG, for the desktop surface's tests under Xvfb:
//   screen-shot FILE.png
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "usage: screen-shot FILE.png (with a display)\n");
        return 2;
    }
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* screen = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    const bool saved = screen != nullptr && gdk_pixbuf_save(screen, argv[1], "png", nullptr, nullptr);
    if (screen != nullptr) g_object_unref(screen);
    return saved ? 0 : 1;
}
