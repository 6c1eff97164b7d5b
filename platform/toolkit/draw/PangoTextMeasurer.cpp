#include "PangoTextMeasurer.hpp"

namespace toolkit {

TextMetrics PangoTextMeasurer::measure(const std::string& text, const TextSetting& setting) {
    PangoLayout* layout = fonts_.createLayout(text, setting);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    TextMetrics metrics;
    metrics.size = {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
    metrics.firstBaseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    metrics.truncated = pango_layout_is_ellipsized(layout);
    g_object_unref(layout);
    return metrics;
}

Size PangoTextMeasurer::imageSize(const node::Image& image, double pointSize) {
    const double aspect = images_.aspectRatio(image);
    return {pointSize * aspect, pointSize};
}

}  // namespace toolkit
