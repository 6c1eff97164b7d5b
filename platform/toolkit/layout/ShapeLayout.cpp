#include "toolkit/layout/Placement.hpp"

namespace toolkit {

namespace {
constexpr double defaultShapeLength = 10;  // a shape's ideal length when nothing is proposed
}

// A shape takes what it is proposed.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Shape&, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    placed->size = {request.proposal.width.valueOr(defaultShapeLength), request.proposal.height.valueOr(defaultShapeLength)};
    return placed;
}

}  // namespace toolkit
