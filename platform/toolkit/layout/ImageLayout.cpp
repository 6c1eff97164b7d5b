#include "toolkit/layout/Placement.hpp"
#include "toolkit/metrics/Typography.hpp"

namespace toolkit {

// A glyph box that follows the font: as high as the font's size, as wide as the image's proportions.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Image& image, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    placed->size = measurer_.imageSize(image, Typography::pointSize(request.style.font));
    return placed;
}

}  // namespace toolkit
