#pragma once

typedef struct _cairo cairo_t;

namespace widgethost::serve {

// Adds to cairo's path the rectangle at (x, y), width x height, its corners rounded with radius (at most
// half its shorter side), as a closed sub-path of its own.
void roundedRectangle(cairo_t* cairo, double x, double y, double width, double height, double radius);

}  // namespace widgethost::serve
