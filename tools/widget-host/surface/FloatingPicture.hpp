#pragma once

#include "DesktopWindow.hpp"

#include <functional>

typedef struct _cairo cairo_t;
typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkWidget GtkWidget;

namespace widgethost::serve {

// Points the pointer moves, pressed on what can be dragged (a widget being edited, a preview of the
// gallery), before it drags it: less is a click.
inline constexpr double dragThreshold = 6;

// A picture above the desktop that goes where it is moved and takes no input: what a drag carries, and
// where it will land. It is painted once, by paint, in points; a move only moves it (a new place of its
// surface), it does not paint it again.
class FloatingPicture {
public:
    FloatingPicture(FloatingRole role, int width, int height, std::function<void(cairo_t*)> paint);
    ~FloatingPicture();

    // Shows it at (left, top) points from output's top-left corner, on that output.
    void moveTo(GdkMonitor* output, int left, int top);

    FloatingPicture(const FloatingPicture&) = delete;
    FloatingPicture& operator=(const FloatingPicture&) = delete;

private:
    FloatingRole role_;
    int width_;
    int height_;
    std::function<void(cairo_t*)> paint_;
    GtkWidget* window_ = nullptr;
};

}  // namespace widgethost::serve
