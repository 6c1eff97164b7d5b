#pragma once

#include <optional>
#include <string>

#include "toolkit/view/Geometry.hpp"
#include "toolkit/layout/WidgetLayout.hpp"

namespace toolkit {

// What a tap at `point` (widget coordinates, margins included) opens: the destination of the innermost
// Link whose frame holds the point, else the widget URL, else nothing. A point outside the widget
// opens nothing.
std::optional<std::string> hitTest(const WidgetLayout& layout, Point point);

}  // namespace toolkit
