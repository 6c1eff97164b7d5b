#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgethost::desktop {

// Where on its output a widget is anchored: a corner, the middle of an edge, or the centre. The values run
// row by row from the top-left corner: value % 3 is the column (left, centre, right), value / 3 the line
// (top, middle, bottom).
enum class Anchor { topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight };

// The anchor's column (0 left, 1 centre, 2 right) and line (0 top, 1 middle, 2 bottom).
constexpr int column(Anchor anchor) { return static_cast<int>(anchor) % 3; }
constexpr int line(Anchor anchor) { return static_cast<int>(anchor) / 3; }

// The names the file, the command line and the bus give anchors: "top-left", "top", ... "bottom-right".
std::optional<Anchor> anchorNamed(std::string_view name);
std::string_view name(Anchor anchor);
std::vector<std::string> anchorNames();
// The names, for a message: "top-left, top, ... or bottom-right".
std::string anchorChoices();

// Where a widget sits: on the output of that connector name (empty: the first output), at an anchor, and
// offset from it in points. On an axis the anchor holds to an edge, the offset runs from that edge inwards;
// on an axis it centres, from the centre, positive to the right and downwards. The output is remembered
// with its description too (its make, model and serial, as far as the display gives them), so that the
// same monitor plugged into another connector is still found.
struct Place {
    std::string output;
    Anchor anchor = Anchor::topLeft;
    double x = 16, y = 16;
    std::string outputDescription = {};
    friend bool operator==(const Place&, const Place&) = default;
};

// The largest offset a place takes, either way, in points.
inline constexpr double maxOffset = 16384;

// A number of points as a person reads it: 16, -200, 40.5.
std::string pointsText(double points);

}  // namespace widgethost::desktop
