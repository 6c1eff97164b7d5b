/*
 * Maps text styles to fixed sizes and weights, and answers for a whole font by choosing between
 * that table and the values the font carries itself.
 */
#include "toolkit/metrics/Typography.hpp"

namespace toolkit {

double Typography::pointSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return 26;
        case TextStyle::title: return 22;
        case TextStyle::title2: return 17;
        case TextStyle::title3: return 15;
        case TextStyle::headline: return 13;
        case TextStyle::body: return 13;
        case TextStyle::callout: return 12;
        case TextStyle::subheadline: return 11;
        case TextStyle::footnote: return 10;
        case TextStyle::caption: return 10;
        case TextStyle::caption2: return 10;
    }
    // Reached only by a value outside the enumerators, which gets the body size.
    return 13;
}

Font::Weight Typography::defaultWeight(TextStyle style) {
    return style == TextStyle::headline ? Font::Weight::semibold : Font::Weight::regular;
}

double Typography::pointSize(const Font& font) {
    return font.kind == Font::Kind::textStyle ? pointSize(font.style) : font.size;
}

Font::Weight Typography::weight(const Font& font) {
    // An explicit weight wins over the style's, so a headline font set to regular is not semibold.
    if (font.weightSet) return font.fontWeight;
    return font.kind == Font::Kind::textStyle ? defaultWeight(font.style) : Font::Weight::regular;
}

}  // namespace toolkit
