#include "toolkit/layout/Placement.hpp"

namespace toolkit {

// The content decides the size; the background is proposed exactly that size and aligned on it.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Background& background,
                                                   const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    PlacedPtr content = place(view.children.at(0), request.proposal, request.style, std::nullopt);
    PlacedPtr back = place(view.children.at(1), ProposedSize::of(content->size), request.style, std::nullopt);
    placed->size = content->size;
    placed->baseline = content->baseline;
    placed->children.push_back({{0, 0}, content});
    placed->children.push_back({layout::aligned(background.alignment, content->size, back->size), back});
    return placed;
}

}  // namespace toolkit
