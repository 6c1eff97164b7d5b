/*
 * Appends a rounded rectangle to a Cairo path as four quarter arcs, which Cairo joins with the
 * straight sides; filling or stroking is left to the caller.
 */
#include "RoundedPath.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace widgethost::serve {

void roundedRectangle(cairo_t* cairo, double x, double y, double width, double height, double radius) {
    // A 100 x 40 rectangle asked for with radius 30 gets 20; a negative radius becomes 0, for
    // square corners.
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    // Without it the first arc would be joined by a line to whatever point the path had reached.
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

}  // namespace widgethost::serve
