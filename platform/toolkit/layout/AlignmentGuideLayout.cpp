#include "toolkit/layout/Placement.hpp"

namespace toolkit {

// A first-text-baseline guide replaces the subject's baseline by a value of its own dimensions.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::AlignmentGuide& guide,
                                                   const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    PlacedPtr child = place(view.children.at(0), request.proposal, request.style, request.stackAxis);
    placed->size = child->size;
    placed->children.push_back({{0, 0}, child});
    placed->baseline = guide.guide == VerticalAlignment::firstTextBaseline ? std::optional<double>(guide.value(child->size))
                                                                           : child->baseline;
    return placed;
}

}  // namespace toolkit
