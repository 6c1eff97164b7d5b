/*
 * Sizes the content against the area inside the margins, centres it there and lays it out, then
 * looks up the first container background and the first widget URL in the same tree. A widget
 * takes the same path as a plain tile, with its measures looked up by family. Mirroring comes
 * last, over finished frames, so every step before it works left to right.
 */
#include "toolkit/layout/WidgetLayout.hpp"

#include "toolkit/layout/LayoutEngine.hpp"
#include "toolkit/metrics/WidgetMetrics.hpp"

namespace toolkit {

namespace {

// Depth first, a node before its children: an outer match wins over a nested one. The result
// points into `view`'s tree, or is null without a match.
template <class T>
const ResolvedView* findFirst(const ResolvedView& view) {
    if (view.is<T>()) return &view;
    for (const auto& child : view.children) {
        if (const ResolvedView* found = findFirst<T>(child)) return found;
    }
    return nullptr;
}

// Every level takes the same full width, as child frames are in widget coordinates too: across
// 170, a frame at x 16 and 40 wide moves to 114.
void mirror(LayoutNode& node, double width) {
    node.frame.x = width - node.frame.x - node.frame.width;
    for (auto& child : node.children) mirror(child, width);
}

}  // namespace

WidgetLayout layoutWidget(std::shared_ptr<const ResolvedView> view, WidgetFamily family, TextMeasurer& measurer, LayoutDirection direction) {
    WidgetLayout result = layoutTile(std::move(view), WidgetMetrics::size(family), WidgetMetrics::contentMargins(family),
                                     WidgetMetrics::cornerRadius(family), measurer, direction);
    // layoutTile is given no family and leaves the default.
    result.family = family;
    return result;
}

WidgetLayout layoutTile(std::shared_ptr<const ResolvedView> view, Size size, EdgeInsets margins, double cornerRadius, TextMeasurer& measurer,
                        LayoutDirection direction) {
    WidgetLayout result;
    // The parameter is empty after this move, so later steps read `result.view`, which must not be
    // null.
    result.view = std::move(view);
    result.direction = direction;
    result.size = size;
    result.margins = margins;
    result.cornerRadius = cornerRadius;

    const Size area{result.size.width - result.margins.leading - result.margins.trailing,
                    result.size.height - result.margins.top - result.margins.bottom};
    LayoutEngine engine(measurer);
    const Size chosen = engine.sizeThatFits(*result.view, ProposedSize::of(area));
    // Content larger than the area gives a negative half and overflows both sides equally.
    const Point origin{result.margins.leading + (area.width - chosen.width) / 2, result.margins.top + (area.height - chosen.height) / 2};
    result.content = engine.layout(*result.view, ProposedSize::of(area), origin);

    if (const ResolvedView* container = findFirst<node::ContainerBackground>(*result.view)) {
        // The background is the second child; `at` throws if there is none.
        const ResolvedView& background = container->children.at(1);
        const Size backgroundSize = engine.sizeThatFits(background, ProposedSize::of(result.size));
        const Alignment alignment = container->as<node::ContainerBackground>()->alignment;
        // Leading, top and first-baseline alignments keep 0.
        double x = 0;
        double y = 0;
        if (alignment.horizontal == HorizontalAlignment::center) x = (result.size.width - backgroundSize.width) / 2;
        if (alignment.horizontal == HorizontalAlignment::trailing) x = result.size.width - backgroundSize.width;
        if (alignment.vertical == VerticalAlignment::center) y = (result.size.height - backgroundSize.height) / 2;
        if (alignment.vertical == VerticalAlignment::bottom) y = result.size.height - backgroundSize.height;
        result.containerBackground = engine.layout(background, ProposedSize::of(result.size), {x, y});
    }
    if (const ResolvedView* url = findFirst<node::WidgetURL>(*result.view)) {
        result.widgetURL = url->as<node::WidgetURL>()->url;
    }
    if (direction == LayoutDirection::rightToLeft) {
        mirror(result.content, result.size.width);
        if (result.containerBackground) mirror(*result.containerBackground, result.size.width);
    }
    return result;
}

}  // namespace toolkit
