/*
 * Measures a text by building the layout FontLibrary makes for drawing and reading its extents,
 * converted from Pango units to points; images are sized from their proportions.
 */
#include "PangoTextMeasurer.hpp"

namespace toolkit {

TextMetrics PangoTextMeasurer::measure(const std::string& text, const TextSetting& setting) {
    // The flag comes from createLayout because a cut text may have been set again with its own
    // ellipsis, which Pango need not report as ellipsized.
    auto [layout, truncated] = fonts_.createLayout(text, setting);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    TextMetrics metrics;
    metrics.size = {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
    metrics.firstBaseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    metrics.truncated = truncated;
    metrics.lines = pango_layout_get_line_count(layout.get());
    const PangoLayoutLine* first = pango_layout_get_line_readonly(layout.get(), 0);
    metrics.rightToLeft = first != nullptr && first->resolved_dir == PANGO_DIRECTION_RTL;
    return metrics;
}

Size PangoTextMeasurer::imageSize(const node::Image& image, double pointSize) {
    // A system symbol's glyph box is the font's em square; a bundle image keeps its SVG's proportions.
    if (image.source == node::Image::Source::systemSymbol) return {pointSize, pointSize};
    // The point size is the height: an aspect of 1.5 at 20 gives 30 by 20.
    const double aspect = images_.aspectRatio(image);
    return {pointSize * aspect, pointSize};
}

}  // namespace toolkit
