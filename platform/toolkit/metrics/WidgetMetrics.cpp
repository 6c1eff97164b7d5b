/*
 * Fixed sizes, margins and corner radii per widget family, and the radius that keeps an inner
 * shape's corners concentric with its container's.
 */
#include "toolkit/metrics/WidgetMetrics.hpp"

#include <algorithm>

namespace toolkit {

Size WidgetMetrics::size(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return {170, 170};
        case WidgetFamily::systemMedium: return {364, 170};
        case WidgetFamily::systemLarge: return {364, 382};
        case WidgetFamily::systemExtraLarge: return {768, 382};
    }
    return {170, 170};
}

EdgeInsets WidgetMetrics::contentMargins(WidgetFamily) { return EdgeInsets::all(16); }

double WidgetMetrics::cornerRadius(WidgetFamily) { return 22; }

double WidgetMetrics::containerRelativeRadius(WidgetFamily family, Rect shape) {
    return containerRelativeRadius(size(family), cornerRadius(family), shape);
}

double WidgetMetrics::containerRelativeRadius(Size widget, double corner, Rect shape) {
    // The distance to the nearest edge; negative when the shape sticks out, which then counts as
    // 0.
    const double inset = std::min({shape.x, shape.y, widget.width - (shape.x + shape.width), widget.height - (shape.y + shape.height)});
    const double radius = corner - std::max(0.0, inset);
    // Corner 22 at inset 16 gives 6, but a shape 8 high is capped at 4, half its shorter side.
    return std::clamp(radius, 0.0, std::min(shape.width, shape.height) / 2);
}

}  // namespace toolkit
