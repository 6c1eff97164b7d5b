#pragma once

#include <nlohmann/json_fwd.hpp>

#include "toolkit/layout/WidgetLayout.hpp"

namespace toolkit {

// A laid-out widget as JSON, for tools and tests: the widget's size, margins, corner radius and URL,
// and each node with its type, frame [x, y, width, height] in points, id, text and children.
nlohmann::json layoutJSON(const WidgetLayout& layout);
nlohmann::json layoutJSON(const LayoutNode& node);

}  // namespace toolkit
