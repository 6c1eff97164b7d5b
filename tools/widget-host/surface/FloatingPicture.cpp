/*
 * Shows what a paint callback draws in a floating window, created and shown by the first moveTo
 * and only repositioned by later ones. The draw handler keeps a raw pointer to the object, so the
 * object must stay at its address until its destructor destroys the window.
 */
#include "FloatingPicture.hpp"

#include <gtk/gtk.h>

namespace widgethost::serve {

FloatingPicture::FloatingPicture(FloatingRole role, int width, int height, std::function<void(cairo_t*)> paint)
    : role_(role), width_(width), height_(height), paint_(std::move(paint)) {}

FloatingPicture::~FloatingPicture() {
    if (window_) gtk_widget_destroy(window_);
}

void FloatingPicture::moveTo(GdkMonitor* output, int left, int top) {
    if (window_) {
        moveDesktopWindow(window_, output, left, top);
        return;
    }
    window_ = makeFloatingWindow(role_, output, left, top, width_, height_);
    g_signal_connect(window_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer data) -> gboolean {
                         auto& picture = *static_cast<FloatingPicture*>(data);
                         // SOURCE overwrites the old pixels with full transparency, which OVER
                         // would leave untouched; OVER is restored so the callback blends
                         // normally.
                         cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
                         cairo_set_source_rgba(cairo, 0, 0, 0, 0);
                         cairo_paint(cairo);
                         cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
                         picture.paint_(cairo);
                         return TRUE;
                     }),
                     this);
    gtk_widget_show_all(window_);
}

}  // namespace widgethost::serve
