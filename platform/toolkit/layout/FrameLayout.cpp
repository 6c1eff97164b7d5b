/*
 * Sizes a frame around its single child in three steps: derive the child's proposal, place the
 * child, then compute the frame's own length from the original proposal and the child's answer.
 * Fixed and flexible frames differ only in the first and third steps. Alignment and the baseline
 * are worked out last, because they need both final sizes.
 */
#include <cmath>

#include "toolkit/layout/Placement.hpp"

namespace toolkit {

namespace {

// A flexible frame along one axis: what it proposes to its child, and the length it takes.
ProposedLength flexibleProposal(ProposedLength p, std::optional<double> min, std::optional<double> ideal, std::optional<double> max) {
    // With nothing proposed, the ideal length stands in; the minimum and maximum are not applied
    // here.
    if (!p.specified()) {
        if (ideal) return ProposedLength::of(*ideal);
        return p;
    }
    double v = p.value;
    if (max) v = std::min(v, *max);
    // The minimum is applied after the maximum, so it wins if the two conflict: 300 with a maximum
    // of 200 and a minimum of 250 gives 250.
    if (min) v = std::max(v, *min);
    return {p.kind, v};
}

double flexibleLength(ProposedLength p, double child, std::optional<double> min, std::optional<double> ideal,
                      std::optional<double> max) {
    // A missing bound falls back to the child's length. With a minimum of 50, no maximum, a child
    // of 80 and a proposal of 200, the result is 80; an infinite maximum would give 200.
    const double lower = min.value_or(child);
    const double upper = max.value_or(child);
    double wanted = p.specified() ? p.value : ideal.value_or(child);
    if (!p.specified() && std::isinf(upper)) wanted = ideal.value_or(child);
    return std::max(lower, std::min(wanted, std::max(upper, lower)));
}

}  // namespace

// A fixed frame sets its lengths and centres (aligns) the content; a flexible one clamps the proposal.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Frame& f, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    const ProposedSize& proposal = request.proposal;
    ProposedSize inner = proposal;
    if (f.flexible) {
        inner.width = flexibleProposal(proposal.width, f.minWidth, f.idealWidth, f.maxWidth);
        inner.height = flexibleProposal(proposal.height, f.minHeight, f.idealHeight, f.maxHeight);
    } else {
        if (f.width) inner.width = ProposedLength::of(*f.width);
        if (f.height) inner.height = ProposedLength::of(*f.height);
    }
    PlacedPtr child = place(view.children.at(0), inner, request.style, std::nullopt);
    if (f.flexible) {
        placed->size = {flexibleLength(proposal.width, child->size.width, f.minWidth, f.idealWidth, f.maxWidth),
                        flexibleLength(proposal.height, child->size.height, f.minHeight, f.idealHeight, f.maxHeight)};
    } else {
        placed->size = {f.width.value_or(child->size.width), f.height.value_or(child->size.height)};
    }
    // A child larger than the frame is not shrunk: centred, 60 in 40 starts at -10.
    Point at = layout::aligned(f.alignment, placed->size, child->size);
    placed->children.push_back({at, child});
    if (child->baseline) placed->baseline = at.y + *child->baseline;
    return placed;
}

}  // namespace toolkit
