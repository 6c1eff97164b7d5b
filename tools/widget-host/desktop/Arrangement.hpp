#pragma once

#include "Place.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace widgethost::desktop {

// Where each widget, and the controls' strip, is shown on the outputs: pure arithmetic on sizes in points,
// given the outputs as they are now.
//
// A widget goes on the output its place names (by connector; when none has that name, the one output whose
// description is the place's: the same monitor on another connector), or on the first one while that one is
// not plugged in (its stored place is never rewritten), at its anchor and offset. Widgets sharing a whole place (an output, an
// anchor and an offset: a file that names only anchors, say) sit side by side, 16 points apart, in rows as
// wide as the output holds, growing away from the anchor; a widget that would crowd one before it moves
// off it, away from its anchor's edge. The controls' strip sits in the first
// output's top-right corner, below the widgets there; when they leave it no free place on the output, it
// keeps its corner and the widgets give way, so that it can always be pressed. Whatever its offset or the
// crowd, a widget is shown inside its output (at its top-left corner when it is larger than the output).
struct ArrangedOutput {
    std::string name;  // connector name; empty when unknown
    int width = 0, height = 0;
    std::string description = {};  // make, model and serial; empty when unknown
};

struct ArrangedWidget {
    std::string output;  // empty: the first
    Anchor anchor = Anchor::topLeft;
    int x = 16, y = 16;  // the place's offset from its anchor (Place)
    int width = 0, height = 0;
    std::string outputDescription = {};  // found by it when no output has the name (the monitor on another connector)
};

struct ArrangedSpot {
    std::optional<std::size_t> output;  // nothing when there is no output at all
    int x = 0, y = 0;                   // points from the output's top-left corner
    friend bool operator==(const ArrangedSpot&, const ArrangedSpot&) = default;
};

struct ArrangedSize {
    int width = 0, height = 0;
};

struct ArrangedPoint {
    int x = 0, y = 0;
    friend bool operator==(const ArrangedPoint&, const ArrangedPoint&) = default;
};

struct Arrangement {
    std::vector<ArrangedSpot> widgets;  // one per widget, in order
    std::optional<ArrangedSpot> strip;  // when there is a strip
    std::vector<std::string> unknownOutputs;  // output names no output has, each once, in order
};

// Points between widgets, and from the output's edges for the strip.
inline constexpr int arrangementGap = 16;

// Whether a box of aSize with its top-left corner at a comes closer than gap to one of bSize at b, both on
// one output (they overlap, for a gap of 0): arrange() keeps widgets arrangementGap apart.
bool closer(ArrangedPoint a, ArrangedSize aSize, ArrangedPoint b, ArrangedSize bSize, int gap);

Arrangement arrange(const std::vector<ArrangedOutput>& outputs, const std::vector<ArrangedWidget>& widgets,
                    std::optional<ArrangedSize> strip);

// The top-left corner of a box of size held at anchor, offset x, y from it (Place), in an area of areaWidth
// x areaHeight: in points from the area's top-left corner, inside it or not.
ArrangedPoint anchoredAt(Anchor anchor, int x, int y, ArrangedSize size, int areaWidth, int areaHeight);

// The first spot free for a box of size on outputs[output], as a top-left corner: row by row from the
// output's top-left corner on a grid of `grid` points, arrangementGap points from its edges, from every
// widget where arrange() shows it and from the strip; nothing when the output has no such spot.
std::optional<ArrangedPoint> firstFreeSpot(const std::vector<ArrangedOutput>& outputs, const std::vector<ArrangedWidget>& widgets,
                                           std::optional<ArrangedSize> strip, std::size_t output, ArrangedSize size, int grid);

}  // namespace widgethost::desktop
