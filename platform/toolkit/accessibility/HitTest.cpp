#include "toolkit/accessibility/HitTest.hpp"

namespace toolkit {

namespace {

void innermostLink(const LayoutNode& node, Point point, std::optional<std::string>& found) {
    // Children can lie outside their parent (content wider than a fixed frame), so every branch is searched.
    if (const auto* link = node.view->as<node::Link>()) {
        if (node.frame.contains(point)) found = link->destination;
    }
    for (const auto& child : node.children) innermostLink(child, point, found);
}

}  // namespace

std::optional<std::string> hitTest(const WidgetLayout& layout, Point point) {
    if (!Rect{0, 0, layout.size.width, layout.size.height}.contains(point)) return std::nullopt;
    std::optional<std::string> found;
    innermostLink(layout.content, point, found);
    if (found) return found;
    return layout.widgetURL;
}

}  // namespace toolkit
