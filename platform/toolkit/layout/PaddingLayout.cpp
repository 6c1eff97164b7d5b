/*
 * Shrinks the proposal on the way down and grows the child's answer on the way up: 100 wide with
 * insets of 16 and 16 proposes 68, and a child of 40 makes the result 72.
 */
#include <cmath>

#include "toolkit/layout/Placement.hpp"

namespace toolkit {

namespace {

ProposedLength inset(ProposedLength p, double by) {
    // Unspecified and infinite proposals pass through unchanged; finite ones stop at 0.
    if (!p.specified() || std::isinf(p.value)) return p;
    return {p.kind, std::max(0.0, p.value - by)};
}

}  // namespace

// The content is proposed the length less the insets and placed inside them.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Padding& padding, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    const EdgeInsets& e = padding.insets;
    ProposedSize inner{inset(request.proposal.width, e.leading + e.trailing), inset(request.proposal.height, e.top + e.bottom)};
    PlacedPtr child = place(view.children.at(0), inner, request.style, std::nullopt);
    placed->size = {child->size.width + e.leading + e.trailing, child->size.height + e.top + e.bottom};
    placed->children.push_back({{e.leading, e.top}, child});
    if (child->baseline) placed->baseline = e.top + *child->baseline;
    return placed;
}

}  // namespace toolkit
