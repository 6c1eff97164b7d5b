/*
 * Maps a colour or gradient to the values painted, using the scheme, mode and tint fixed at
 * construction. Primary and secondary colours are settled first; full-colour mode then returns
 * literal colours unchanged, while the other modes reduce them to luminance and rebuild them by
 * role. A gradient sends each stop through the same path.
 */
#include "ColorResolver.hpp"

#include <algorithm>

namespace toolkit {

Color ColorResolver::resolve(Color color, PaintRole role) const {
    const bool full = mode_ == WidgetRenderingMode::fullColor;
    if (color.kind != Color::Kind::rgb) {
        const double level = color.kind == Color::Kind::primary ? 0.85 : 0.5;
        Color base = (full && scheme_ == ColorScheme::light) ? Color::black : Color::white;
        if (!full && role == PaintRole::accentContent && mode_ == WidgetRenderingMode::accented) base = tint_;
        return base.opacity(level * color.alpha);
    }
    if (full) return color;

    const double l = std::clamp(luminance(color), 0.0, 1.0);
    if (role == PaintRole::background) {
        const double grey = 0.10 + 0.12 * l;
        Color out{grey, grey, grey, color.alpha};
        if (mode_ == WidgetRenderingMode::accented) {
            // With tint channels up to 1, the tint adds at most 0.15 × 0.3 = 0.045 per channel.
            out.red = 0.85 * grey + 0.15 * tint_.red * 0.3;
            out.green = 0.85 * grey + 0.15 * tint_.green * 0.3;
            out.blue = 0.85 * grey + 0.15 * tint_.blue * 0.3;
        }
        return out;
    }
    const Color base = (role == PaintRole::accentContent && mode_ == WidgetRenderingMode::accented) ? tint_ : Color::white;
    // Black keeps 0.35 of its opacity and white all of it, so dark content stays visible.
    return base.opacity(color.alpha * (0.35 + 0.65 * l));
}

ShapeStyle ColorResolver::resolve(const ShapeStyle& style, PaintRole role) const {
    if (const auto* color = std::get_if<Color>(&style)) return resolve(*color, role);
    LinearGradient gradient = std::get<LinearGradient>(style);
    for (auto& stop : gradient.gradient.stops) stop.color = resolve(stop.color, role);
    return gradient;
}

}  // namespace toolkit
