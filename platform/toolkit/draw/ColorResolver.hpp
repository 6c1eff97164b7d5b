#pragma once

#include "toolkit/view/Color.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/ShapeStyle.hpp"

namespace toolkit {

// What a colour paints, which decides how the rendering modes treat it.
enum class PaintRole { content, accentContent, background };

// Turns the colours of a view into the sRGB colours drawn, for a colour scheme and a rendering mode.
//
// Full colour: colours as given; `primary` is black at 85 % in the light scheme and white at 85 % in
// the dark one, `secondary` the same at 50 %.
// Accented: the desktop draws the widget on a dark tinted material. Backgrounds become a dark grey by
// their luminance (0.10 + 0.12 L) mixed 15 % with the tint; content becomes white whose opacity follows
// the colour's luminance (0.35 + 0.65 L) and opacity; accent content (subtrees marked widgetAccentable)
// takes the tint colour (the desktop's accent colour, by default a desktop blue, #4D94FF) in the same
// way; `primary` and `secondary` are white at 85 % and 50 %.
// Vibrant: the same as accented but monochrome: no tint anywhere.
class ColorResolver {
public:
    ColorResolver(ColorScheme scheme, WidgetRenderingMode mode, const Color& tint) : scheme_(scheme), mode_(mode), tint_(tint) {}

    Color resolve(Color color, PaintRole role) const;
    ShapeStyle resolve(const ShapeStyle& style, PaintRole role) const;

    static double luminance(const Color& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }

private:
    ColorScheme scheme_;
    WidgetRenderingMode mode_;
    Color tint_;  // opaque sRGB
};

}  // namespace toolkit
