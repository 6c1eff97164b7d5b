#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/layout/LayoutEngine.hpp"

// What the layout engine's per-element files share: the placed result of a node and the alignment
// arithmetic. Internal to the layout engine.
namespace toolkit {

struct LayoutEngine::Placed {
    const ResolvedView* view = nullptr;
    Size size;
    std::vector<std::pair<Point, PlacedPtr>> children;  // offsets from this node's top-left corner
    InheritedStyle style;
    std::optional<TextSetting> text;
    std::optional<TextLines> lines;
    std::optional<double> baseline;
};

namespace layout {

inline std::shared_ptr<LayoutEngine::Placed> newPlaced(const ResolvedView& view, const InheritedStyle& style) {
    auto placed = std::make_shared<LayoutEngine::Placed>();
    placed->view = &view;
    placed->style = style;
    return placed;
}

inline double offsetFor(HorizontalAlignment a, double container, double content) {
    switch (a) {
        case HorizontalAlignment::leading: return 0;
        case HorizontalAlignment::center: return (container - content) / 2;
        case HorizontalAlignment::trailing: return container - content;
    }
    return 0;
}

inline double offsetFor(VerticalAlignment a, double container, double content) {
    switch (a) {
        case VerticalAlignment::top:
        case VerticalAlignment::firstTextBaseline: return 0;
        case VerticalAlignment::center: return (container - content) / 2;
        case VerticalAlignment::bottom: return container - content;
    }
    return 0;
}

inline Point aligned(Alignment alignment, Size container, Size content) {
    return {offsetFor(alignment.horizontal, container.width, content.width),
            offsetFor(alignment.vertical, container.height, content.height)};
}

// The top-most text baseline among placed children, in this node's coordinates.
inline std::optional<double> topBaseline(const std::vector<std::pair<Point, LayoutEngine::PlacedPtr>>& children) {
    std::optional<double> top;
    for (const auto& [offset, child] : children) {
        if (child->baseline) {
            double b = offset.y + *child->baseline;
            top = top ? std::min(*top, b) : b;
        }
    }
    return top;
}

}  // namespace layout

}  // namespace toolkit
