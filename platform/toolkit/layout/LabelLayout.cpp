#include "toolkit/layout/Placement.hpp"

namespace toolkit {

namespace {
constexpr double labelSpacing = 6;  // between a label's icon and its title
}

// The icon, then the title, centred on each other's vertical middle. The title is proposed what the
// icon and the spacing leave of the proposal, so that it wraps or truncates as a text does.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Label&, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    PlacedPtr icon = place(view.children.at(1), ProposedSize::unspecified(), request.style, std::nullopt);
    ProposedSize titleProposal = request.proposal;
    if (titleProposal.width.specified() && !titleProposal.width.unbounded()) {
        titleProposal.width.value = std::max(0.0, titleProposal.width.value - icon->size.width - labelSpacing);
    }
    PlacedPtr title = place(view.children.at(0), titleProposal, request.style, std::nullopt);
    const double height = std::max(title->size.height, icon->size.height);
    placed->size = {icon->size.width + labelSpacing + title->size.width, height};
    placed->children.push_back({{icon->size.width + labelSpacing, (height - title->size.height) / 2}, title});
    placed->children.push_back({{0, (height - icon->size.height) / 2}, icon});
    placed->baseline = layout::topBaseline(placed->children);
    return placed;
}

}  // namespace toolkit
