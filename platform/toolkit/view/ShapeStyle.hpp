#pragma once

#include <variant>
#include <vector>

#include "toolkit/view/Color.hpp"
#include "toolkit/view/Geometry.hpp"

namespace toolkit {

struct Gradient {
    struct Stop {
        Color color;
        double location = 0;  // 0...1 along the gradient's line

        friend bool operator==(const Stop&, const Stop&) = default;
    };
    std::vector<Stop> stops;

    friend bool operator==(const Gradient&, const Gradient&) = default;
};

// A gradient along the line from `startPoint` to `endPoint`, in unit points of the area it fills.
struct LinearGradient {
    Gradient gradient;
    UnitPoint startPoint = UnitPoint::top;
    UnitPoint endPoint = UnitPoint::bottom;

    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// What fills a shape or colours a text or glyph.
using ShapeStyle = std::variant<Color, LinearGradient>;

}  // namespace toolkit
