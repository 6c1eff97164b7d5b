// Where the widgets and the controls' strip are shown, given the outputs: sizes in points, worked out by
// hand from the rules (16 points between widgets and from the edges the strip keeps, offsets as placed).
#include "Arrangement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using widgethost::desktop::Anchor;
using widgethost::desktop::arrange;
using widgethost::desktop::ArrangedOutput;
using widgethost::desktop::ArrangedPoint;
using widgethost::desktop::ArrangedSize;
using widgethost::desktop::ArrangedSpot;
using widgethost::desktop::ArrangedWidget;
using widgethost::desktop::firstFreeSpot;

const std::vector<ArrangedOutput> twoOutputs{{"HEADLESS-1", 800, 600}, {"HEADLESS-2", 640, 480}};
constexpr int medium = 329, mediumHeight = 155, small = 155;

TEST(Arrangement, PlacesEachWidgetOnItsOutputAtItsAnchorAndAlwaysInside) {
    const struct {
        const char* what;
        ArrangedWidget widget;
        ArrangedSpot spot;
    } cases[] = {
        {"the default: the first output's top-left corner, 16 in", {"", Anchor::topLeft, 16, 16, medium, mediumHeight}, {0, 16, 16}},
        {"its own output's bottom-right corner, 24 in", {"HEADLESS-2", Anchor::bottomRight, 24, 24, medium, mediumHeight}, {1, 640 - 24 - medium, 480 - 24 - mediumHeight}},
        {"centred", {"HEADLESS-2", Anchor::center, 0, 0, medium, mediumHeight}, {1, (640 - medium) / 2, (480 - mediumHeight) / 2}},
        {"the middle of the bottom edge", {"", Anchor::bottom, 0, 0, medium, mediumHeight}, {0, (800 - medium) / 2, 600 - mediumHeight}},
        {"a margin of 1,000 on an 800 x 600 output: inside, at its far corner", {"", Anchor::topLeft, 1000, 1000, medium, mediumHeight},
         {0, 800 - medium, 600 - mediumHeight}},
        {"the same from the bottom-right corner", {"HEADLESS-1", Anchor::bottomRight, 1000, 1000, medium, mediumHeight}, {0, 0, 0}},
        {"larger than its output: at its top-left corner", {"HEADLESS-2", Anchor::bottomRight, 16, 16, 700, 500}, {1, 0, 0}},
        {"an offset from the centre, right and up", {"HEADLESS-2", Anchor::center, 40, -30, medium, mediumHeight},
         {1, (640 - medium) / 2 + 40, (480 - mediumHeight) / 2 - 30}},
        {"the right edge, 24 in and 100 below its middle", {"HEADLESS-1", Anchor::right, 24, 100, small, small},
         {0, 800 - 24 - small, (600 - small) / 2 + 100}},
        {"a negative offset from a corner: inside all the same", {"", Anchor::topLeft, -50, -50, small, small}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto arranged = arrange(twoOutputs, {c.widget}, std::nullopt);
        ASSERT_EQ(arranged.widgets.size(), 1u) << c.what;
        EXPECT_EQ(arranged.widgets[0], c.spot) << c.what << ": at " << arranged.widgets[0].x << ", " << arranged.widgets[0].y;
        EXPECT_TRUE(arranged.unknownOutputs.empty()) << c.what;
    }
}

TEST(Arrangement, WidgetsOfOneAnchorSitInRowsAndAnUnknownOutputIsTheFirstAndNamedOnce) {
    // Four small widgets at the top-left of a 640-point output: 16 + 3 x (155 + 16) fits 3 a row (528 of
    // the 608 between the margins), the fourth starts a row below.
    std::vector<ArrangedWidget> widgets(4, ArrangedWidget{"DP-9", Anchor::topLeft, 16, 16, small, small});
    const std::vector<ArrangedOutput> one{{"HEADLESS-2", 640, 480}};
    const auto arranged = arrange(one, widgets, std::nullopt);
    const std::vector<ArrangedSpot> expected{{0, 16, 16}, {0, 187, 16}, {0, 358, 16}, {0, 16, 187}};
    EXPECT_EQ(arranged.widgets, expected);
    EXPECT_EQ(arranged.unknownOutputs, std::vector<std::string>{"DP-9"});

    // Places of their own are not a row: each widget is where it was put, unless it crowds one before it.
    //   +------------------------------+     a at 16, 16; b at 400, 16 (its own place);
    //   | a         b                  |     c at 100, 16 overlaps a: it moves below a,
    //   | c                            |     16 points apart (16 + 155 + 16 = 187)
    const auto apart = arrange(one, {{"", Anchor::topLeft, 16, 16, small, small}, {"", Anchor::topLeft, 400, 16, small, small},
                                     {"", Anchor::topLeft, 100, 16, small, small}}, std::nullopt);
    const std::vector<ArrangedSpot> own{{0, 16, 16}, {0, 400, 16}, {0, 100, 187}};
    EXPECT_EQ(apart.widgets, own);

    // No output at all: nothing to be on, nothing said.
    const auto nowhere = arrange({}, widgets, ArrangedSize{200, 80});
    ASSERT_EQ(nowhere.widgets.size(), 4u);
    EXPECT_FALSE(nowhere.widgets[0].output.has_value());
    EXPECT_TRUE(nowhere.unknownOutputs.empty());
}

// An output away and back: its widget is shown on the first output meanwhile, moving off the widgets
// there rather than they off it, and is back at its place when the output returns.
//   HEADLESS-2 away:  +---------------------+      a (HEADLESS-2, listed first) at 16, 16 of the first
//                     | b                   |      output would cover b: b stays, a goes below it
//                     | a                   |      (16 + 155 + 16 = 187)
TEST(Arrangement, AWidgetWhoseOutputIsAwayMovesNothingElse) {
    const std::vector<ArrangedWidget> widgets{{"HEADLESS-2", Anchor::topLeft, 16, 16, small, small}, {"HEADLESS-1", Anchor::topLeft, 16, 16, small, small}};
    const std::vector<ArrangedOutput> firstOnly{twoOutputs[0]};
    const auto away = arrange(firstOnly, widgets, std::nullopt);
    EXPECT_EQ(away.widgets, (std::vector<ArrangedSpot>{{0, 16, 187}, {0, 16, 16}}));
    EXPECT_EQ(away.unknownOutputs, std::vector<std::string>{"HEADLESS-2"});
    const auto back = arrange(twoOutputs, widgets, std::nullopt);
    EXPECT_EQ(back.widgets, (std::vector<ArrangedSpot>{{1, 16, 16}, {0, 16, 16}}));
}

// A monitor plugged into another connector is found by its description, when only it has that description.
TEST(Arrangement, AMonitorOnAnotherConnectorIsFoundByItsDescription) {
    const std::vector<ArrangedOutput> moved{{"DP-1", 800, 600, "Acme Vista 27"}, {"DP-3", 640, 480, "Acme Vista 24"}};
    const std::vector<ArrangedOutput> twins{{"DP-1", 800, 600, "Acme Vista 24"}, {"DP-3", 640, 480, "Acme Vista 24"}};
    const struct {
        const char* what;
        std::vector<ArrangedOutput> outputs;
        ArrangedWidget widget;
        ArrangedSpot spot;
        std::vector<std::string> unknown;
    } cases[] = {
        {"the name first, whatever the description", moved, {"DP-1", Anchor::bottomRight, 16, 16, small, small, "Acme Vista 24"},
         {0, 800 - 16 - small, 600 - 16 - small}, {}},
        {"its monitor, now on DP-3", moved, {"HDMI-2", Anchor::bottomRight, 16, 16, small, small, "Acme Vista 24"},
         {1, 640 - 16 - small, 480 - 16 - small}, {}},
        {"two monitors alike: neither is taken for it", twins, {"HDMI-2", Anchor::bottomRight, 16, 16, small, small, "Acme Vista 24"},
         {0, 800 - 16 - small, 600 - 16 - small}, {"HDMI-2"}},
        {"no description: the first output", moved, {"HDMI-2", Anchor::bottomRight, 16, 16, small, small, ""},
         {0, 800 - 16 - small, 600 - 16 - small}, {"HDMI-2"}},
    };
    for (const auto& c : cases) {
        const auto arranged = arrange(c.outputs, {c.widget}, std::nullopt);
        EXPECT_EQ(arranged.widgets[0], c.spot) << c.what << ": at " << arranged.widgets[0].x << ", " << arranged.widgets[0].y;
        EXPECT_EQ(arranged.unknownOutputs, c.unknown) << c.what;
    }
}

TEST(Arrangement, TheControlsStripGivesWayToWidgetsButKeepsAFreePlaceOnItsOutputWhateverTheirNumber) {
    const ArrangedSize strip{200, 80};
    // A widget in the top-right corner: the strip goes below it, 16 points apart.
    const auto one = arrange(twoOutputs, {{"", Anchor::topRight, 16, 16, small, small}}, strip);
    EXPECT_EQ(one.widgets[0], (ArrangedSpot{0, 800 - 16 - small, 16}));
    EXPECT_EQ(*one.strip, (ArrangedSpot{0, 800 - 16 - 200, 16 + small + 16}));

    // 64 small widgets at the top-right corner of 800 x 600: rows of 4 (668 points, from x = 116), 171
    // points apart. Below them all the strip would only be kept at the bottom edge, over the widgets kept
    // there: it keeps its corner instead, and the two widgets under it move 16 points below it; what does
    // not fit is kept at the bottom edge (y = 445), clear of the strip.
    const std::vector<ArrangedWidget> crowd(64, ArrangedWidget{"", Anchor::topRight, 16, 16, small, small});
    const auto arranged = arrange(twoOutputs, crowd, strip);
    ASSERT_TRUE(arranged.strip.has_value());
    EXPECT_EQ(*arranged.strip, (ArrangedSpot{0, 800 - 16 - 200, 16}));
    ASSERT_EQ(arranged.widgets.size(), 64u);
    EXPECT_EQ(arranged.widgets[0], (ArrangedSpot{0, 116, 16}));
    EXPECT_EQ(arranged.widgets[1], (ArrangedSpot{0, 287, 16}));
    EXPECT_EQ(arranged.widgets[2], (ArrangedSpot{0, 458, 16 + 80 + 16}));
    EXPECT_EQ(arranged.widgets[3], (ArrangedSpot{0, 629, 16 + 80 + 16}));
    EXPECT_EQ(arranged.widgets[63], (ArrangedSpot{0, 629, 445}));
    for (const auto& spot : arranged.widgets) {
        EXPECT_GE(spot.x, 0);
        EXPECT_GE(spot.y, 0);
        EXPECT_LE(spot.x + small, 800);
        EXPECT_LE(spot.y + small, 600);
        const bool clearOfStrip = spot.x + small <= 584 || spot.y >= 16 + 80;
        EXPECT_TRUE(clearOfStrip) << spot.x << ", " << spot.y;
    }

    // On an output narrower than the strip, the strip is at its left edge, still whole on it.
    const auto narrow = arrange({{"", 150, 600}}, {}, strip);
    EXPECT_EQ(*narrow.strip, (ArrangedSpot{0, 0, 16}));
}

TEST(Arrangement, FindsTheFirstFreeSpotRowByRowOnItsGridOrNone) {
    // A small widget at 16, 16 of the 640 x 480 output: the next small one 16 points to its right, on the
    // 8-point grid from 16 (16 + 155 + 16 = 187: 192); a crowd fills the output, then there is none.
    //   +---------------------------+
    //   | [a ] [b ] [c ]            |   c: 192 + 155 + 16 = 363, the grid's 368
    std::vector<ArrangedWidget> widgets{{"HEADLESS-2", Anchor::topLeft, 16, 16, small, small}};
    EXPECT_EQ(firstFreeSpot(twoOutputs, widgets, std::nullopt, 1, {small, small}, 8), (ArrangedPoint{192, 16}));
    widgets.push_back({"HEADLESS-2", Anchor::topLeft, 192, 16, small, small});
    EXPECT_EQ(firstFreeSpot(twoOutputs, widgets, std::nullopt, 1, {small, small}, 8), (ArrangedPoint{368, 16}));
    // The other output is free; the strip's corner on the first is not.
    EXPECT_EQ(firstFreeSpot(twoOutputs, widgets, std::nullopt, 0, {small, small}, 8), (ArrangedPoint{16, 16}));
    EXPECT_EQ(firstFreeSpot(twoOutputs, {}, ArrangedSize{700, 80}, 0, {small, small}, 8), (ArrangedPoint{16, 112}));
    // Larger than the output less its edges, or an output that is not there: nowhere.
    EXPECT_FALSE(firstFreeSpot(twoOutputs, {}, std::nullopt, 1, {620, small}, 8));
    EXPECT_FALSE(firstFreeSpot(twoOutputs, {}, std::nullopt, 2, {small, small}, 8));
}

}  // namespace
