/*
 * Runs layout in two phases. The first recursively computes shared, immutable results whose child
 * offsets are relative to their parent, going from place() through compute() to the placeElement()
 * overload for the payload, which calls place() again for its children. The second copies that
 * tree into nodes with absolute frames. layout() and sizeThatFits() share the remembered results,
 * so measuring a tree first makes a later layout with the same request cheap.
 */
#include "toolkit/layout/LayoutEngine.hpp"

#include <algorithm>
#include <type_traits>

#include "toolkit/layout/Placement.hpp"

namespace toolkit {

double layoutPriority(const ResolvedView& view) {
    const ResolvedView* v = &view;
    while (v) {
        // The outermost priority wins, since the walk goes from the outside in: padding around a
        // priority of 2 around a text yields 2.
        if (const auto* p = v->as<node::LayoutPriority>()) return p->priority;
        // Containers end the walk, so a priority set on a child inside them does not leak out to
        // the enclosing stack.
        if (v->children.empty() || v->is<node::Stack>() || v->is<node::Group>() || v->is<node::Label>()) return 0;
        v = &v->children.front();  // a modifier's subject, a background's content
    }
    return 0;
}

LayoutEngine::LayoutEngine(TextMeasurer& measurer) : measurer_(measurer) {}

LayoutEngine::~LayoutEngine() = default;

namespace {

// Offsets add up on the way down: with a parent at (10, 10), a child offset of (5, 0) and a
// grandchild offset of (2, 3), the grandchild lands at (17, 13).
LayoutNode toLayoutNode(const LayoutEngine::Placed& placed, Point origin) {
    LayoutNode node;
    node.view = placed.view;
    node.frame = {origin.x, origin.y, placed.size.width, placed.size.height};
    node.style = placed.style;
    node.text = placed.text;
    node.lines = placed.lines;
    node.firstBaseline = placed.baseline;
    node.children.reserve(placed.children.size());
    for (const auto& [offset, child] : placed.children) {
        node.children.push_back(toLayoutNode(*child, {origin.x + offset.x, origin.y + offset.y}));
    }
    return node;
}

// The style a modifier hands down to its subject.
InheritedStyle inherited(const NodePayload& payload, InheritedStyle style) {
    if (const auto* font = std::get_if<node::FontModifier>(&payload)) {
        style.font = font->font;
    } else if (const auto* foreground = std::get_if<node::ForegroundStyle>(&payload)) {
        style.foreground = foreground->style;
    } else if (const auto* limit = std::get_if<node::LineLimit>(&payload)) {
        style.lineLimit = limit->limit;
    } else if (const auto* factor = std::get_if<node::MinimumScaleFactor>(&payload)) {
        // The lower bound keeps the scale above zero; a factor of 0 becomes 0.01 and 1.5 becomes
        // 1.
        style.minimumScaleFactor = std::clamp(factor->factor, 0.01, 1.0);
    } else if (const auto* sensitive = std::get_if<node::PrivacySensitive>(&payload)) {
        style.privacySensitive = sensitive->sensitive;
    } else if (const auto* accentable = std::get_if<node::WidgetAccentable>(&payload)) {
        style.accentable = accentable->accentable;
    }
    return style;
}

}  // namespace

LayoutNode LayoutEngine::layout(const ResolvedView& root, ProposedSize proposal, Point origin, const InheritedStyle& style) {
    return toLayoutNode(*place(root, proposal, style, std::nullopt), origin);
}

Size LayoutEngine::sizeThatFits(const ResolvedView& root, ProposedSize proposal, const InheritedStyle& style) {
    return place(root, proposal, style, std::nullopt)->size;
}

LayoutEngine::PlacedPtr LayoutEngine::place(const ResolvedView& view, ProposedSize proposal, const InheritedStyle& style,
                                            std::optional<Axis> stackAxis) {
    // The node's address is its identity here, so the resolved tree must stay alive and unmoved
    // while the engine is used.
    const Key key{&view, static_cast<int>(proposal.width.kind), proposal.width.value, static_cast<int>(proposal.height.kind),
                  proposal.height.value};
    // This reference is held across compute(), which inserts entries for descendants; std::map
    // keeps references to its elements valid through insertions.
    auto& remembered = placed_[key];
    for (const auto& r : remembered)
        if (r.stackAxis == stackAxis && r.style == style) return r.placed;
    PlacedPtr result = compute(view, {proposal, style, stackAxis});
    remembered.push_back({style, stackAxis, result});
    return result;
}

LayoutEngine::PlacedPtr LayoutEngine::compute(const ResolvedView& view, const Request& request) {
    return std::visit([&](const auto& payload) { return placeElement(view, payload, request); }, view.payload);
}

// Overload resolution prefers the non-template functions, so this catches only payloads without
// one of their own. A new element kind lacking an overload would compile and be laid out as its
// first child.
template <class Modifier>
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const Modifier&, const Request& request) {
    return passThrough(view, request, inherited(view.payload, request.style));
}

LayoutEngine::PlacedPtr LayoutEngine::passThrough(const ResolvedView& view, const Request& request, const InheritedStyle& childStyle) {
    auto placed = layout::newPlaced(view, request.style);
    if (view.children.empty()) return placed;
    PlacedPtr child = place(view.children.front(), request.proposal, childStyle, request.stackAxis);
    placed->size = child->size;
    placed->baseline = child->baseline;
    placed->children.push_back({{0, 0}, child});
    return placed;
}

}  // namespace toolkit
