// Where a dragged widget lands when it is let go, and the offset from its anchor that keeps it there: sizes
// in points, worked out by hand from the rules (an 8-point grid, snap lines within 10 points, the margin and
// the gap of 16 kept from every other widget).
#include "Landing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using widgethost::desktop::anchoredAt;
using widgethost::desktop::Anchor;
using widgethost::desktop::ArrangedPoint;
using widgethost::desktop::ArrangedSize;
using widgethost::desktop::landing;
using widgethost::desktop::LandingBox;
using widgethost::desktop::name;
using widgethost::desktop::offsetFor;

// A 1920 x 1080 output and a 100 x 100 widget: the margin's snap lines put its corner at x = 16 or
// 1920 - 16 - 100 = 1804, y = 16 or 1080 - 16 - 100 = 964; it stays within x 0..1820, y 0..980.
constexpr int outputWidth = 1920, outputHeight = 1080;
constexpr ArrangedSize box{100, 100};

std::string shown(const std::optional<ArrangedPoint>& point) {
    return point ? std::to_string(point->x) + ", " + std::to_string(point->y) : "nowhere";
}

struct Case {
    const char* what;
    std::vector<LandingBox> others;
    ArrangedPoint wanted;
    std::optional<ArrangedPoint> lands;
};

void expectLandings(int width, int height, ArrangedSize size, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const auto landed = landing(width, height, c.others, c.wanted, size);
        EXPECT_EQ(landed, c.lands) << c.what << ": lands at " << shown(landed) << ", not " << shown(c.lands);
    }
}

TEST(Landing, AloneItGoesOnTheGridOrOntoTheMarginNearAnEdgeAndStaysInside) {
    expectLandings(outputWidth, outputHeight, box,
                   {
                       {"on the grid: 203 and 301 are nearest 200 and 304", {}, {203, 301}, ArrangedPoint{200, 304}},
                       {"half way between two grid points: the later", {}, {204, 500}, ArrangedPoint{208, 504}},
                       {"a point past the grid", {}, {1001, 601}, ArrangedPoint{1000, 600}},
                       {"7 from the left margin: onto it, not the grid's 24", {}, {23, 500}, ArrangedPoint{16, 504}},
                       {"10 from the left margin: still onto it", {}, {26, 600}, ArrangedPoint{16, 600}},
                       {"11 from the left margin: the grid", {}, {27, 600}, ArrangedPoint{24, 600}},
                       {"7 from the top margin: onto it, not the grid's 8", {}, {600, 9}, ArrangedPoint{600, 16}},
                       // Its right edge at 1897, 7 from the margin's line at 1904; the grid would say 1800.
                       {"near the right margin", {}, {1797, 600}, ArrangedPoint{1804, 600}},
                       {"10 from the right margin", {}, {1814, 600}, ArrangedPoint{1804, 600}},
                       // Its bottom edge at 1070, 6 from the margin's line at 1064; the grid would say 968.
                       {"near the bottom margin", {}, {600, 970}, ArrangedPoint{600, 964}},
                       // 1850 is nearest 1848 on the grid, past 1820; -40 is on the grid, above 0.
                       {"partly off the right and top edges", {}, {1850, -40}, ArrangedPoint{1820, 0}},
                       // -37 is nearest -40 on the grid, left of 0; 1010 is nearest 1008, below 980.
                       {"partly off the left and bottom edges", {}, {-37, 1010}, ArrangedPoint{0, 980}},
                       {"far off the output", {}, {-100000, 100000}, ArrangedPoint{0, 980}},
                   });
}

// Another widget b at 501, 301, 300 x 200 (its right edge at 801, its bottom at 501). The widget's corner
// goes on b's lines at x = 501 (left with left), 801 - 100 = 701 (right with right), 801 + 16 = 817 (beside
// it on the right), 501 - 16 - 100 = 385 (beside it on the left), and the same down: y = 301, 401, 517, 185.
//   +----------------------------------+
//   |          185                     |
//   |   385  [501  b   701]  817       |   (b from 301 down to 501)
//   |          517                     |
TEST(Landing, NearAnotherWidgetItAlignsWithItOrGoesBesideItAtTheGap) {
    const LandingBox b{501, 301, 300, 200};
    expectLandings(outputWidth, outputHeight, box,
                   {
                       // 600 is on the grid (604 / 8 = 75.5, down to 600), 83 from b's 517.
                       {"left edge with b's left edge", {b}, {505, 600}, ArrangedPoint{501, 600}},
                       {"right edge with b's right edge", {b}, {697, 600}, ArrangedPoint{701, 600}},
                       {"top edge with b's top edge", {b}, {1200, 305}, ArrangedPoint{1200, 301}},
                       {"bottom edge with b's bottom edge", {b}, {1200, 395}, ArrangedPoint{1200, 401}},
                       // 350 is 49 and 51 from b's 301 and 401: the grid's 352.
                       {"beside b on its right, 16 from it", {b}, {812, 350}, ArrangedPoint{817, 352}},
                       {"beside b on its left", {b}, {390, 352}, ArrangedPoint{385, 352}},
                       {"beside b below it", {b}, {600, 520}, ArrangedPoint{600, 517}},
                       {"beside b above it", {b}, {600, 180}, ArrangedPoint{600, 185}},
                       // c at 628, 700: its left side at the gap puts the corner at 628 - 16 - 100 = 512, 7
                       // from 505, where b's left edge is 4 from it. Without b, c's line it is.
                       {"of two lines near either edge, the nearer", {b, {628, 700, 100, 100}}, {505, 560}, ArrangedPoint{501, 560}},
                       {"the other line alone", {{628, 700, 100, 100}}, {505, 560}, ArrangedPoint{512, 560}},
                       // d at 393, 800: its right side at the gap puts the corner at 493 + 16 = 509, 4 from
                       // 505 as b's 501 is.
                       {"of two lines equally near, the one further left", {b, {393, 800, 100, 100}}, {505, 600}, ArrangedPoint{501, 600}},
                       {"far from b's lines: the grid", {b}, {1003, 803}, ArrangedPoint{1000, 800}},
                   });
}

TEST(Landing, DroppedOnAnotherWidgetItGoesToTheNearestFreeSpot) {
    expectLandings(
        outputWidth, outputHeight, box,
        {
            // d at 401, 101, 200 x 800 (right edge 601, bottom 901), the widget let go at 520, 400 over it.
            // Right of d the grid's 608, 616 and 624 are within 10 of the gap's line at 601 + 16 = 617, so a
            // widget let go there would go onto it: 617, 97 away, is nearer than anything left of d (296,
            // 224 away), above it (y = 0, 400) or below it (904, 504).
            {"beside it at the gap", {{401, 101, 200, 800}}, {520, 400}, ArrangedPoint{617, 400}},
            // e at 400, 104 (right edge 600): right of it the gap's line at 616 is the nearest free spot, 96
            // away; 600, touching, is too close (the arrangement keeps 16 between widgets).
            {"beside it, its edge on the grid", {{400, 104, 200, 800}}, {520, 400}, ArrangedPoint{616, 400}},
            // f at 800, 400, 300 x 200 (right 1100, bottom 600), let go at 900, 420: above f, its bottom edge
            // 16 from f's top, at the gap's line 284, is 136 away; below f 616 is 196, left of it 684 and
            // right of it 1116 are 216. 900 is between the grid's 896 and 904: the one further left.
            {"above it, where it is nearest", {{800, 400, 300, 200}}, {900, 420}, ArrangedPoint{896, 284}},
            // g in the top-right corner at the margin, 1804, 16, 100 x 300, let go at 1850, 100: inside,
            // 1820, 104 is on g. Nothing is free right of g or above it; left of it the gap's line at 1688
            // is 162 away, below it 332 is 232; 100 is between 96 and 104.
            {"partly off the output onto a widget at its edge", {{1804, 16, 100, 300}}, {1850, 100}, ArrangedPoint{1688, 96}},
            // Two widgets side by side, 16 apart: between them is no room, so the widget goes past them.
            //   h at 600, 400 and i at 816, 400, 200 x 200 each; let go at 760, 450, on both. Right of i,
            //   the gap's line at 1032 is 272 away; left of h, 484 is 276; above both 284 and below them
            //   616 are 166 each: the higher.
            {"past two widgets, above them", {{600, 400, 200, 200}, {816, 400, 200, 200}}, {760, 450}, ArrangedPoint{760, 284}},
            // Right against h is too close: out to the gap, 16 away.
            {"right against another", {{600, 400, 200, 200}}, {800, 400}, ArrangedPoint{816, 400}},
        });
}

TEST(Landing, AFullOutputHasNoSpotAndAWidgetLargerThanItsOutputIsAtItsCorner) {
    // A 320 x 240 output: a 100 x 100 widget stays within x 0..220, y 0..140.
    const std::vector<LandingBox> quarters{{0, 0, 160, 120}, {160, 0, 160, 120}, {0, 120, 160, 120}, {160, 120, 160, 120}};
    expectLandings(320, 240, box,
                   {
                       {"four widgets fill it", quarters, {100, 100}, std::nullopt},
                       {"let go off it", quarters, {-500, 900}, std::nullopt},
                       // Three quarters taken: in the bottom-right one the widget keeps 16 from the
                       // others from 176, 136 to the corner 220, 140; nearest 100, 100 is 176, 136 (the
                       // gap's lines of both).
                       {"one quarter free", {quarters[0], quarters[1], quarters[2]}, {100, 100}, ArrangedPoint{176, 136}},
                   });
    expectLandings(320, 240, ArrangedSize{400, 300},
                   {
                       {"larger than the output", {}, {37, 83}, ArrangedPoint{0, 0}},
                       {"larger than the output, and another widget there", {{200, 150, 50, 50}}, {37, 83}, std::nullopt},
                   });
    // Wider only: across it is at the left edge, down 83 is nearest the grid's 80.
    expectLandings(320, 240, ArrangedSize{400, 100}, {{"wider than the output", {}, {37, 83}, ArrangedPoint{0, 80}}});
    // Nothing to land on, a negative size and sizes that count as nothing: no crash, a corner.
    expectLandings(0, 0, box, {{"an output of no size", {}, {10, 10}, ArrangedPoint{0, 0}}});
    expectLandings(320, 240, ArrangedSize{-50, -50}, {{"a negative size", {{-5, -5, -10, -10}}, {203, 99}, ArrangedPoint{200, 96}}});
}

// The most a desktop holds: 64 widgets of 960 x 540 fill a 7680 x 4320 output, 8 by 8.
TEST(Landing, OnTheLargestDesktopItFindsTheOneFreeSpotOrNone) {
    std::vector<LandingBox> tiles;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) tiles.push_back(LandingBox{column * 960, row * 540, 960, 540});
    expectLandings(7680, 4320, box, {{"all 64 there", tiles, {100, 100}, std::nullopt}});
    // Without the bottom-right one, the hole spans x 6736..7580, y 3796..4220 for the widget's corner, 16
    // from the others; its nearest corner to 100, 100 is on the gap's lines beside them.
    tiles.pop_back();
    expectLandings(7680, 4320, box, {{"63 there", tiles, {100, 100}, ArrangedPoint{6736, 3796}}});
}

TEST(Landing, TheOffsetFromEachAnchorShowsTheWidgetWhereItLanded) {
    // A 100 x 50 widget at 600, 400 of 1920 x 1080: from the right edge 1920 - 100 - 600 = 1220, from the
    // bottom 1080 - 50 - 400 = 630; from the centre 600 - (1920 - 100) / 2 = -310 and 400 - (1080 - 50) / 2
    // = -115.
    const struct {
        Anchor anchor;
        ArrangedPoint offset;
    } expected[] = {
        {Anchor::topLeft, {600, 400}},     {Anchor::top, {-310, 400}},     {Anchor::topRight, {1220, 400}},
        {Anchor::left, {600, -115}},       {Anchor::center, {-310, -115}}, {Anchor::right, {1220, -115}},
        {Anchor::bottomLeft, {600, 630}},  {Anchor::bottom, {-310, 630}},  {Anchor::bottomRight, {1220, 630}},
    };
    for (const auto& e : expected) EXPECT_EQ(offsetFor(e.anchor, {600, 400}, {100, 50}, 1920, 1080), e.offset) << name(e.anchor);

    // Odd room around the centre halves down: (641 - 155) / 2 = 243, (479 - 155) / 2 = 162; a widget
    // larger than its area: (321 - 400) / 2 = -39, (241 - 300) / 2 = -29.
    EXPECT_EQ(offsetFor(Anchor::center, {7, 3}, {155, 155}, 641, 479), (ArrangedPoint{7 - 243, 3 - 162}));
    EXPECT_EQ(offsetFor(Anchor::center, {0, 0}, {400, 300}, 321, 241), (ArrangedPoint{39, 29}));

    // Both ways round, for every anchor: the spot from the offset, and the offset from the spot.
    const struct {
        ArrangedPoint point;
        ArrangedSize size;
        int width, height;
    } spots[] = {
        {{600, 400}, {100, 50}, 1920, 1080}, {{7, 3}, {155, 155}, 641, 479},   {{0, 0}, {400, 300}, 321, 241},
        {{-20, 1500}, {329, 155}, 800, 600},  {{24, -30}, {1, 1}, 7680, 4321},
    };
    for (int a = 0; a < 9; ++a) {
        const auto anchor = static_cast<Anchor>(a);
        for (const auto& s : spots) {
            const ArrangedPoint offset = offsetFor(anchor, s.point, s.size, s.width, s.height);
            EXPECT_EQ(anchoredAt(anchor, offset.x, offset.y, s.size, s.width, s.height), s.point) << name(anchor);
            const ArrangedPoint spot = anchoredAt(anchor, s.point.x, s.point.y, s.size, s.width, s.height);
            EXPECT_EQ(offsetFor(anchor, spot, s.size, s.width, s.height), s.point) << name(anchor) << ", as an offset";
        }
    }
}

}  // namespace
