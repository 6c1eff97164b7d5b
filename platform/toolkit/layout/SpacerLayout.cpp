/*
 * Gives a spacer its length from the proposal and the axis of the enclosing stack; it has no
 * children and sets no baseline.
 */
#include "toolkit/layout/Placement.hpp"

namespace toolkit {

namespace {
constexpr double defaultSpacerLength = 8;
}

// Flexible along its stack's axis (both axes outside a stack), never below its minimum.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Spacer& spacer, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    const double minimum = spacer.minLength.value_or(defaultSpacerLength);
    // With a minimum of 8, proposals of 3 and 50 give 8 and 50, and no proposal gives 8.
    auto length = [&](ProposedLength p) { return std::max(minimum, p.valueOr(minimum)); };
    if (request.stackAxis == Axis::horizontal) {
        placed->size = {length(request.proposal.width), 0};
    } else if (request.stackAxis == Axis::vertical) {
        placed->size = {0, length(request.proposal.height)};
    } else {
        placed->size = {length(request.proposal.width), length(request.proposal.height)};
    }
    return placed;
}

}  // namespace toolkit
