#pragma once

#include "Arrangement.hpp"
#include "Place.hpp"

#include <optional>
#include <vector>

namespace widgethost::desktop {

// Where a widget dragged on the desktop in edit mode lands when it is let go: pure arithmetic on sizes in
// points, from the output's top-left corner, given the other widgets where arrange() shows them.
//
// On each axis on its own, the widget's top-left corner goes to the nearest multiple of landingGrid (a half
// rounds up), unless one of its two edges on that axis is within snapDistance of a snap line: then it goes
// onto the nearest such line instead, whatever the grid. The snap lines are the output's edges less the
// margin (arrangementGap from each edge), and, for every other widget, its own edges (left with left, right
// with right, top with top, bottom with bottom) and its sides at arrangementGap (the widget's left edge that
// far right of the other's right edge, its right edge that far left of the other's left edge, and the same
// up and down). Of two lines equally near, the one that puts the widget further left (or up) wins.
// Whatever the grid and the lines, the widget is kept inside its output, at its top-left corner when it is
// larger than the output.
//
// A widget never lands on another, nor closer to one than arrangementGap, the room arrange() keeps between
// widgets (closer, arrange() would move the other aside): when the spot found so is, it lands on the free
// spot nearest to where it was let go (straight-line distance), among the spots it would keep if let go
// exactly there (on each axis: on a snap line, on a grid point with no snap line near it, or at an edge of
// the output), inside the output, arrangementGap or more from every other; of two equally near, the
// higher, then the one further left. When the output has no such spot, it lands nowhere and the caller keeps it where it was.
struct LandingBox {
    int x = 0, y = 0, width = 0, height = 0;  // points from the output's top-left corner
};

inline constexpr int landingGrid = 8;
inline constexpr int snapDistance = 10;

// Where a box of size let go with its top-left corner at wanted lands on an output of outputWidth x
// outputHeight among others (the other widgets shown there, not the one moved); nothing when no spot is
// free. A negative size or output size counts as 0.
std::optional<ArrangedPoint> landing(int outputWidth, int outputHeight, const std::vector<LandingBox>& others, ArrangedPoint wanted,
                                     ArrangedSize size);

// The offset from anchor (as Place holds it) that shows a box of size with its top-left corner at topLeft in
// an area of areaWidth x areaHeight: anchoredAt() undone, for every anchor.
ArrangedPoint offsetFor(Anchor anchor, ArrangedPoint topLeft, ArrangedSize size, int areaWidth, int areaHeight);

}  // namespace widgethost::desktop
