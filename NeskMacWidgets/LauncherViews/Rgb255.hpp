#pragma once

#include "toolkit/view/Color.hpp"

namespace nesk {

// An sRGB colour from 8-bit channels: each channel is the integer divided by 255, so 19 is 19/255 and
// not a shortened decimal.
constexpr toolkit::Color rgb255(int red, int green, int blue, double opacity = 1) {
    return toolkit::Color(toolkit::RGBColorSpace::sRGB, red / 255.0, green / 255.0, blue / 255.0, opacity);
}

}  // namespace nesk
