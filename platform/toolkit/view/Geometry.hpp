/*
 * Plain value types for positions, sizes, insets and alignments, shared by the view description
 * and its resolved tree. Alignment and UnitPoint also carry named constants, declared inside the
 * struct and defined after it, because a type is still incomplete within its own body. Equality
 * compares the fields exactly, with no tolerance for rounding in the doubles.
 */
#pragma once

#include <limits>

namespace toolkit {

// Lengths are in points.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class Axis { horizontal, vertical };

enum class HorizontalAlignment { leading, center, trailing };

// Vertical guides: the edges, the centre and the first text baseline of a view.
enum class VerticalAlignment { top, center, bottom, firstTextBaseline };

// A two-axis alignment, as frames, backgrounds and overlays use it.
struct Alignment {
    // Both axes default to centre, so a default-made Alignment equals Alignment::center.
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static const Alignment center, leading, trailing, top, bottom, topLeading, topTrailing, bottomLeading,
        bottomTrailing;

    friend bool operator==(const Alignment&, const Alignment&) = default;
};

inline constexpr Alignment Alignment::center{HorizontalAlignment::center, VerticalAlignment::center};
// A name with one edge leaves the other axis centred: leading is the middle of the leading edge,
// not its top corner.
inline constexpr Alignment Alignment::leading{HorizontalAlignment::leading, VerticalAlignment::center};
inline constexpr Alignment Alignment::trailing{HorizontalAlignment::trailing, VerticalAlignment::center};
inline constexpr Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottom{HorizontalAlignment::center, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::topLeading{HorizontalAlignment::leading, VerticalAlignment::top};
inline constexpr Alignment Alignment::topTrailing{HorizontalAlignment::trailing, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottomLeading{HorizontalAlignment::leading, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HorizontalAlignment::trailing, VerticalAlignment::bottom};

// A point in the unit square of the area a style fills: (0, 0) is the top leading corner.
struct UnitPoint {
    double x = 0;
    double y = 0;

    static const UnitPoint zero, center, top, bottom, leading, trailing, topLeading, topTrailing, bottomLeading,
        bottomTrailing;

    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

// Same value as topLeading, so the two compare equal.
inline constexpr UnitPoint UnitPoint::zero{0, 0};
inline constexpr UnitPoint UnitPoint::center{0.5, 0.5};
inline constexpr UnitPoint UnitPoint::top{0.5, 0};
// y grows downwards, so bottom has y = 1; a single edge keeps 0.5 on the other axis.
inline constexpr UnitPoint UnitPoint::bottom{0.5, 1};
inline constexpr UnitPoint UnitPoint::leading{0, 0.5};
inline constexpr UnitPoint UnitPoint::trailing{1, 0.5};
inline constexpr UnitPoint UnitPoint::topLeading{0, 0};
inline constexpr UnitPoint UnitPoint::topTrailing{1, 0};
inline constexpr UnitPoint UnitPoint::bottomLeading{0, 1};
inline constexpr UnitPoint UnitPoint::bottomTrailing{1, 1};

// The field order matters to brace initialisation: {1, 2, 3, 4} means top 1, leading 2, bottom 3,
// trailing 4.
struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    // all(8) puts 8 on each edge, which adds up to 16 across and 16 down.
    static constexpr EdgeInsets all(double length) { return {length, length, length, length}; }

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Half-open: the top and leading edges belong to the rectangle, the far edges do not. A 10 by
    // 10 rectangle at (0, 0) contains (0, 0) but not (10, 5), so a point on the edge shared by two
    // neighbours falls in just one. A zero width or height contains no point.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace toolkit
