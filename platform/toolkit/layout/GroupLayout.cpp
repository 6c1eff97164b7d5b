#include "toolkit/layout/Placement.hpp"

namespace toolkit {

// Outside a stack a group lays its children over each other, centred (inside one it is dissolved).
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Group&, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    for (const auto& child : view.children) {
        PlacedPtr c = place(child, request.proposal, request.style, std::nullopt);
        placed->size.width = std::max(placed->size.width, c->size.width);
        placed->size.height = std::max(placed->size.height, c->size.height);
        placed->children.push_back({{0, 0}, c});
    }
    for (auto& [offset, c] : placed->children) offset = layout::aligned(Alignment::center, placed->size, c->size);
    placed->baseline = layout::topBaseline(placed->children);
    return placed;
}

}  // namespace toolkit
