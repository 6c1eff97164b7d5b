#include "ColorResolver.hpp"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

double linear(double channel) {
    channel = std::clamp(channel, 0.0, 1.0);
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// `from` moved towards `to` by `t` (0...1), opaque.
Color mix(const Color& from, const Color& to, double t) {
    return {from.red + (to.red - from.red) * t, from.green + (to.green - from.green) * t, from.blue + (to.blue - from.blue) * t};
}

// How strongly a colour shows in a tinted rendering, 0...1: `primary` 0.85, `secondary` 0.5, any other
// colour by its luminance, each times its opacity.
double levelOf(const Color& color) {
    switch (color.kind) {
        case Color::Kind::primary: return 0.85 * color.alpha;
        case Color::Kind::secondary: return 0.5 * color.alpha;
        case Color::Kind::rgb: break;
    }
    return color.alpha * (0.35 + 0.65 * std::clamp(ColorResolver::luminance(color), 0.0, 1.0));
}

}  // namespace

double ColorResolver::relativeLuminance(const Color& c) {
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double ColorResolver::contrast(const Color& a, const Color& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color ColorResolver::label() const { return scheme_ == ColorScheme::dark ? Color::white : Color::black; }

Color ColorResolver::material(double l) const {
    l = std::clamp(l, 0.0, 1.0);
    const double grey = scheme_ == ColorScheme::dark ? 0.10 + 0.12 * l : 0.90 + 0.06 * l;
    return {grey, grey, grey};
}

Color ColorResolver::accentBackdrop(double level) const {
    // Over the material of the scheme's plain surface (white in the light scheme, black in the dark).
    const Color natural = mix(material(scheme_ == ColorScheme::dark ? 0 : 1), accent_, std::clamp(level, 0.0, 1.0));
    if (contrast(accent_, natural) >= backdropContrast) return natural;
    // The nearest tone that stands out enough: the natural one made lighter (light scheme) or darker
    // (dark scheme); when that cannot reach the contrast, the accent itself made darker or lighter.
    const bool dark = scheme_ == ColorScheme::dark;
    const struct {
        Color from, to;
    } ways[] = {{natural, dark ? Color::black : Color::white}, {accent_, dark ? Color::white : Color::black}};
    constexpr int steps = 64;
    for (const auto& way : ways) {
        for (int step = 1; step <= steps; ++step) {
            const Color tone = mix(way.from, way.to, static_cast<double>(step) / steps);
            if (contrast(accent_, tone) >= backdropContrast) return tone;
        }
    }
    return contrast(accent_, Color::white) > contrast(accent_, Color::black) ? Color::white : Color::black;
}

Color ColorResolver::resolve(Color color, PaintRole role) const {
    if (mode_ == WidgetRenderingMode::fullColor) {
        if (color.kind == Color::Kind::rgb) return color;
        return label().opacity(levelOf(color));
    }
    if (role == PaintRole::background) {
        Color out = material(color.kind == Color::Kind::rgb ? luminance(color) : 1);
        out.alpha = color.alpha;
        return out;
    }
    const double level = levelOf(color);
    const bool accent = mode_ == WidgetRenderingMode::accented && (role == PaintRole::accentContent || role == PaintRole::accentBackdrop);
    if (!accent) return label().opacity(level);
    // Against `primary`: a primary or white glyph is the accent itself.
    const double accentLevel = std::min(1.0, level / 0.85);
    if (role == PaintRole::accentContent) return accent_.opacity(accentLevel);
    return accentLevel > 0 ? accentBackdrop(accentLevel) : Color::clear;
}

ShapeStyle ColorResolver::resolve(const ShapeStyle& style, PaintRole role) const {
    if (const auto* color = std::get_if<Color>(&style)) return resolve(*color, role);
    LinearGradient gradient = std::get<LinearGradient>(style);
    for (auto& stop : gradient.gradient.stops) stop.color = resolve(stop.color, role);
    return gradient;
}

}  // namespace toolkit
