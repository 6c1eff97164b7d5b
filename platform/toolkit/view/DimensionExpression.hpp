#pragma once

#include "toolkit/view/Geometry.hpp"

namespace toolkit {

// A length computed from a view's own dimensions: widthFactor * width + heightFactor * height + offset.
// Alignment guides are written with it, e.g. `ViewDimensions::height / 2 + 6`, so that they stay data
// and travel in the archive.
struct DimensionExpression {
    double widthFactor = 0;
    double heightFactor = 0;
    double offset = 0;

    constexpr double operator()(Size size) const { return widthFactor * size.width + heightFactor * size.height + offset; }

    friend constexpr DimensionExpression operator+(DimensionExpression e, double d) { return {e.widthFactor, e.heightFactor, e.offset + d}; }
    friend constexpr DimensionExpression operator-(DimensionExpression e, double d) { return {e.widthFactor, e.heightFactor, e.offset - d}; }
    friend constexpr DimensionExpression operator*(DimensionExpression e, double k) { return {e.widthFactor * k, e.heightFactor * k, e.offset * k}; }
    friend constexpr DimensionExpression operator/(DimensionExpression e, double k) { return {e.widthFactor / k, e.heightFactor / k, e.offset / k}; }
    friend constexpr DimensionExpression operator+(DimensionExpression a, DimensionExpression b) {
        return {a.widthFactor + b.widthFactor, a.heightFactor + b.heightFactor, a.offset + b.offset};
    }

    friend bool operator==(const DimensionExpression&, const DimensionExpression&) = default;
};

// The dimensions an alignment guide may be computed from.
struct ViewDimensions {
    static constexpr DimensionExpression width{1, 0, 0};
    static constexpr DimensionExpression height{0, 1, 0};
};

}  // namespace toolkit
