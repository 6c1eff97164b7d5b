#include "toolkit/layout/Placement.hpp"

namespace toolkit {

// The background belongs to the widget: the widget layout lays it over the whole widget; here only the
// content is placed.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::ContainerBackground&,
                                                   const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    PlacedPtr content = place(view.children.at(0), request.proposal, request.style, request.stackAxis);
    placed->size = content->size;
    placed->baseline = content->baseline;
    placed->children.push_back({{0, 0}, content});
    return placed;
}

}  // namespace toolkit
