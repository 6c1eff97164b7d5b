#pragma once

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/Geometry.hpp"

namespace toolkit {

// The widget chrome of this desktop host, in points:
//   small 170 x 170, medium 364 x 170, large 364 x 382, extra large 768 x 382;
//   content margins 16 on every edge; corner radius 22. A ContainerRelativeShape inside the widget
//   has corners concentric with the widget's: radius 22 less its inset from the widget's edge.
struct WidgetMetrics {
    static Size size(WidgetFamily family);
    static EdgeInsets contentMargins(WidgetFamily family);
    static double cornerRadius(WidgetFamily family);
    // The corner radius of a ContainerRelativeShape with frame `shape` inside a widget of `family`, or
    // inside anything of `size` with corners of `cornerRadius`.
    static double containerRelativeRadius(WidgetFamily family, Rect shape);
    static double containerRelativeRadius(Size size, double cornerRadius, Rect shape);
};

}  // namespace toolkit
