#pragma once

#include "toolkit/view/Color.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/ShapeStyle.hpp"

namespace toolkit {

// What a colour paints, which decides how the rendering modes treat it: content, accent content
// (subtrees marked widgetAccentable), the backdrop of accent content (what an accent subtree draws
// behind itself, such as the disc under a glyph), or the widget's container background.
enum class PaintRole { content, accentContent, accentBackdrop, background };

// Turns the colours of a view into the sRGB colours drawn, for a colour scheme and a rendering mode.
//
// Full colour: colours as given; `primary` is the scheme's label colour (black in the light scheme,
// white in the dark one) at 85 %, `secondary` the same at 50 %.
// Accented and vibrant (the tinted modes): the widget is drawn on a neutral material that follows the
// scheme: a container background becomes a light grey in the light scheme (0.90 + 0.06 L, L its
// luminance) and a dark grey in the dark one (0.10 + 0.12 L). Content becomes the scheme's label
// colour, `primary` and `secondary` at 85 % and 50 %, any other colour at an opacity that follows its
// luminance and opacity (0.35 + 0.65 L): what is bright in full colour stands out most.
// Accented: accent content takes the accent colour exactly, at the opacity of its level against
// `primary` (a `primary` or white glyph is the accent itself, opaque). The backdrop of accent content
// is an opaque tone of the accent: the accent laid at its level over the material, made lighter (light
// scheme) or darker (dark scheme) as far as needed for the accent to stand out from it by at least
// 3:1, the contrast asked of graphics; where that cannot be reached on the scheme's side, a shade
// (light scheme) or tint (dark scheme) of the accent itself that does.
// Vibrant: monochrome: accent content is content like any other.
class ColorResolver {
public:
    ColorResolver(ColorScheme scheme, WidgetRenderingMode mode, const Color& accent) : scheme_(scheme), mode_(mode), accent_(accent) {}

    Color resolve(Color color, PaintRole role) const;
    ShapeStyle resolve(const ShapeStyle& style, PaintRole role) const;

    // The least contrast between accent content and its backdrop in the accented rendering.
    static constexpr double backdropContrast = 3.1;

    // Luminance by the sRGB weights of the encoded channels: how prominent a colour is.
    static double luminance(const Color& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }
    // Relative luminance of the linear channels, and the contrast ratio of two opaque colours
    // ((lighter + 0.05) / (darker + 0.05)), as accessibility guidelines define them.
    static double relativeLuminance(const Color& c);
    static double contrast(const Color& a, const Color& b);

private:
    Color label() const;
    Color material(double luminance) const;
    Color accentBackdrop(double level) const;

    ColorScheme scheme_;
    WidgetRenderingMode mode_;
    Color accent_;  // opaque sRGB
};

}  // namespace toolkit
