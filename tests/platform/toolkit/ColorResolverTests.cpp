// The colours the host draws for each colour scheme and rendering mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/metrics/ColorResolver.hpp"

using namespace toolkit;

namespace {

constexpr Color green{0x00 / 255.0, 0xBF / 255.0, 0x00 / 255.0};
constexpr Color surfaceDark{29 / 255.0, 28 / 255.0, 25 / 255.0};

std::string text(const Color& c) {
    return std::to_string(c.red * 255) + ", " + std::to_string(c.green * 255) + ", " + std::to_string(c.blue * 255) + " at " +
           std::to_string(c.alpha);
}

void expectColor(const Color& actual, const Color& expected) {
    EXPECT_EQ(actual.kind, Color::Kind::rgb);
    EXPECT_NEAR(actual.red, expected.red, 1e-9) << text(actual);
    EXPECT_NEAR(actual.green, expected.green, 1e-9) << text(actual);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-9) << text(actual);
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9) << text(actual);
}

}  // namespace

// Content colours: the label colour of the scheme in every mode but accented accent content, which is
// the accent itself; full colour keeps every colour as given.
TEST(ColorResolver, ContentTakesTheSchemesLabelColourAndAccentContentTheAccentExactly) {
    struct Case {
        ColorScheme scheme;
        WidgetRenderingMode mode;
        Color color;
        PaintRole role;
        Color expected;
    };
    const auto L = ColorScheme::light;
    const auto D = ColorScheme::dark;
    const auto full = WidgetRenderingMode::fullColor;
    const auto accented = WidgetRenderingMode::accented;
    const auto vibrant = WidgetRenderingMode::vibrant;
    const Color orange{232 / 255.0, 89 / 255.0, 12 / 255.0};
    const std::vector<Case> cases = {
        // Full colour: as given; primary and secondary are black or white at 85 % and 50 %.
        {L, full, orange, PaintRole::accentContent, orange},
        {L, full, Color::primary, PaintRole::content, Color::black.opacity(0.85)},
        {D, full, Color::secondary, PaintRole::content, Color::white.opacity(0.5)},
        // Tinted modes: the label colour of the scheme, light or dark alike.
        {L, accented, Color::primary, PaintRole::content, Color::black.opacity(0.85)},
        {L, vibrant, Color::secondary, PaintRole::content, Color::black.opacity(0.5)},
        {D, accented, Color::primary, PaintRole::content, Color::white.opacity(0.85)},
        {D, vibrant, Color::secondary, PaintRole::content, Color::white.opacity(0.5)},
        // A white fill at 16 % is the label colour at 16 %, in either scheme.
        {L, vibrant, Color::white.opacity(0.16), PaintRole::content, Color::black.opacity(0.16)},
        {D, accented, Color::white.opacity(0.16), PaintRole::content, Color::white.opacity(0.16)},
        // Accent content, accented: the accent exactly, opaque for a primary glyph.
        {L, accented, Color::primary, PaintRole::accentContent, green},
        {D, accented, Color::primary, PaintRole::accentContent, green},
        {D, accented, Color::white, PaintRole::accentContent, green},
        // Vibrant is monochrome: accent content is content.
        {L, vibrant, Color::primary, PaintRole::accentContent, Color::black.opacity(0.85)},
        {D, vibrant, Color::primary, PaintRole::accentContent, Color::white.opacity(0.85)},
        // What is clear stays clear.
        {L, accented, Color::clear, PaintRole::accentBackdrop, Color::clear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.scheme)) + " " + std::to_string(static_cast<int>(c.mode)) + " role " +
                     std::to_string(static_cast<int>(c.role)));
        expectColor(ColorResolver(c.scheme, c.mode, green).resolve(c.color, c.role), c.expected);
    }
}

// The container background becomes a neutral material that follows the scheme, whatever the widget's
// own surface and the accent: light on a light desktop, dark on a dark one, never tinted.
TEST(ColorResolver, TheMaterialIsNeutralAndFollowsTheScheme) {
    const Color surfaces[] = {Color::white, surfaceDark, Color{246 / 255.0, 244 / 255.0, 239 / 255.0}, Color{247 / 255.0, 133 / 255.0, 58 / 255.0}};
    for (WidgetRenderingMode mode : {WidgetRenderingMode::accented, WidgetRenderingMode::vibrant}) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const Color& surface : surfaces) {
                const Color material = ColorResolver(scheme, mode, green).resolve(surface, PaintRole::background);
                EXPECT_DOUBLE_EQ(material.red, material.green) << text(material);
                EXPECT_DOUBLE_EQ(material.green, material.blue) << text(material);
                EXPECT_DOUBLE_EQ(material.alpha, 1);
                if (scheme == ColorScheme::light) {
                    EXPECT_GT(material.green, 0.85) << text(material);
                } else {
                    EXPECT_LT(material.green, 0.25) << text(material);
                }
                // The scheme's primary label colour reads on it.
                const Color label = ColorResolver(scheme, mode, green).resolve(Color::primary, PaintRole::content);
                const Color opaqueLabel{label.red * label.alpha + material.red * (1 - label.alpha),
                                        label.green * label.alpha + material.green * (1 - label.alpha),
                                        label.blue * label.alpha + material.blue * (1 - label.alpha)};
                EXPECT_GE(ColorResolver::contrast(opaqueLabel, material), 7.0);
            }
        }
    }
}

// The disc behind accent content (white at 16 % in the views) stands out from the accent drawn on it
// by at least 3:1 in both schemes, for bright, mid and dark accents alike; where the accent's own faint
// tone over the material already does, it is that tone.
TEST(ColorResolver, AccentGlyphsStandOutFromTheirDiscsByThreeToOne) {
    const Color accents[] = {green, Color{0x4D / 255.0, 0x94 / 255.0, 1.0}, Color{0x1A / 255.0, 0x23 / 255.0, 0x7E / 255.0},
                             Color{1.0, 1.0, 0.0}, Color::white, Color::black, Color{232 / 255.0, 89 / 255.0, 12 / 255.0}};
    for (const Color& accent : accents) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const ColorResolver colors(scheme, WidgetRenderingMode::accented, accent);
            const Color glyph = colors.resolve(Color::primary, PaintRole::accentContent);
            const Color disc = colors.resolve(Color::white.opacity(0.16), PaintRole::accentBackdrop);
            EXPECT_DOUBLE_EQ(disc.alpha, 1) << "the disc is opaque, so the contrast is what is drawn";
            EXPECT_GE(ColorResolver::contrast(glyph, disc), 3.0) << text(accent) << " on " << text(disc);
        }
    }
    // The bright green on the dark material: its faint tone (a dark green) is enough.
    const Color disc = ColorResolver(ColorScheme::dark, WidgetRenderingMode::accented, green).resolve(Color::white.opacity(0.16), PaintRole::accentBackdrop);
    EXPECT_GT(disc.green, disc.red + 0.02) << "a tone of the accent: " << text(disc);
    EXPECT_LT(disc.green, 0.35) << text(disc);
}

TEST(ColorResolver, ContrastRatiosAreThoseOfTheGuidelines) {
    EXPECT_NEAR(ColorResolver::contrast(Color::white, Color::black), 21.0, 1e-9);
    EXPECT_NEAR(ColorResolver::contrast(Color::black, Color::white), 21.0, 1e-9);
    EXPECT_NEAR(ColorResolver::contrast(green, green), 1.0, 1e-9);
    // #767676 on white is the well-known 4.54:1.
    EXPECT_NEAR(ColorResolver::contrast(Color{0x76 / 255.0, 0x76 / 255.0, 0x76 / 255.0}, Color::white), 4.54, 0.01);
}
