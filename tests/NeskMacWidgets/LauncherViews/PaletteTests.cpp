/*
 * Pins the launcher's colours to their exact values in the dark and the light scheme. The palette,
 * the widget surface and the overdue red go through one helper that compares channels, and
 * annotation colours are checked by which of these they resolve to. The gradient test reuses the
 * helper for each stop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/MetaColor.hpp"
#include "LauncherViews/TalkGradient.hpp"

using nesk::LauncherPalette;
using toolkit::Color;

namespace {

// Values from 0 to 255, as a designer would write them; the conversion to fractions happens only
// in the comparison.
struct Channels {
    int red, green, blue;
};

// Each channel is the 8-bit value divided by 255 exactly, and the colour is opaque sRGB.
void expectChannels(const Color& color, Channels expected, const char* what) {
    EXPECT_EQ(color.kind, Color::Kind::rgb) << what;
    // Dividing by 255.0 forces floating point, since 19 / 255 in integers would be 0. The
    // comparison is exact, so a rounded decimal in the palette fails.
    EXPECT_EQ(color.red, expected.red / 255.0) << what;
    EXPECT_EQ(color.green, expected.green / 255.0) << what;
    EXPECT_EQ(color.blue, expected.blue / 255.0) << what;
    EXPECT_EQ(color.alpha, 1.0) << what;
}

}  // namespace

TEST(LauncherPalette, EveryColourInBothSchemesIsItsEightBitValuesOver255) {
    struct Case {
        const char* name;
        // A pointer to a palette method lets one table cover all colours; the loop calls it on a
        // dark and on a light palette.
        Color (LauncherPalette::*colour)() const;
        // Dark comes first, so the first triple of each row below belongs to the dark scheme.
        // Swapping the fields would silently swap the expectations.
        Channels dark, light;
    };
    const std::vector<Case> cases = {
        {"background", &LauncherPalette::background, {19, 18, 16}, {246, 244, 239}},
        {"ink", &LauncherPalette::ink, {242, 240, 235}, {27, 26, 23}},
        {"inkSecondary", &LauncherPalette::inkSecondary, {168, 164, 156}, {107, 104, 98}},
        {"inkTertiary", &LauncherPalette::inkTertiary, {142, 138, 131}, {133, 129, 122}},
        {"accent", &LauncherPalette::accent, {240, 100, 24}, {232, 89, 12}},
        {"accentText", &LauncherPalette::accentText, {255, 138, 76}, {185, 61, 11}},
        {"accentFill", &LauncherPalette::accentFill, {58, 34, 22}, {252, 230, 218}},
    };
    for (const auto& c : cases) {
        expectChannels((LauncherPalette{true}.*c.colour)(), c.dark, c.name);
        expectChannels((LauncherPalette{false}.*c.colour)(), c.light, c.name);
    }
    // 19/255 itself, not a decimal near it.
    EXPECT_NE(LauncherPalette{true}.background().red, 0.075);
    // Tertiary ink is lighter than secondary in the light scheme and darker in the dark one.
    EXPECT_GT(LauncherPalette{false}.inkTertiary().red, LauncherPalette{false}.inkSecondary().red);
    // In red channels this is 142 against 168, and in the light scheme above 133 against 107: in
    // both, tertiary stands closer to the background.
    EXPECT_LT(LauncherPalette{true}.inkTertiary().red, LauncherPalette{true}.inkSecondary().red);
}

TEST(LauncherPalette, SurfaceOverdueRedAndAnnotationColours) {
    expectChannels(nesk::widgetSurface(true), {29, 28, 25}, "widgetSurface dark");
    // Compared with the named white as a whole, not by channels, so the result must equal that
    // very colour value.
    EXPECT_EQ(nesk::widgetSurface(false), Color::white);
    expectChannels(nesk::overdueRed(true), {255, 107, 107}, "overdueRed dark");
    expectChannels(nesk::overdueRed(false), {201, 42, 42}, "overdueRed light");

    using Kind = nesk::NowSnapshot::Kind;
    struct Case {
        Kind kind;
        std::function<Color(bool)> expected;
    };
    // Only overdue and time have colours of their own; place, person and none share the secondary
    // ink. A new kind needs a row here to be covered.
    const std::vector<Case> cases = {
        {Kind::overdue, nesk::overdueRed},
        {Kind::time, [](bool dark) { return LauncherPalette{dark}.accentText(); }},
        {Kind::place, [](bool dark) { return LauncherPalette{dark}.inkSecondary(); }},
        {Kind::person, [](bool dark) { return LauncherPalette{dark}.inkSecondary(); }},
        {Kind::none, [](bool dark) { return LauncherPalette{dark}.inkSecondary(); }},
    };
    for (const auto& c : cases) {
        for (bool dark : {false, true}) EXPECT_EQ(nesk::metaColor(c.kind, dark), c.expected(dark)) << nesk::rawValue(c.kind) << dark;
    }
}

TEST(LauncherPalette, TalkGradientRunsTopToBottomThroughThreeOpaqueStops) {
    const toolkit::LinearGradient gradient = nesk::talkGradient();
    EXPECT_EQ(gradient.startPoint, toolkit::UnitPoint::top);
    EXPECT_EQ(gradient.endPoint, toolkit::UnitPoint::bottom);
    // The loop reads three stops by index, so another number has to end the test first.
    ASSERT_EQ(gradient.gradient.stops.size(), 3u);
    const Channels expected[] = {{247, 133, 58}, {232, 89, 12}, {217, 76, 8}};
    const double locations[] = {0.0, 0.55, 1.0};
    for (std::size_t i = 0; i < 3; ++i) {
        expectChannels(gradient.gradient.stops[i].color, expected[i], "talkGradient stop");
        EXPECT_EQ(gradient.gradient.stops[i].location, locations[i]);
    }
}
