#pragma once

#include "toolkit/view/Font.hpp"

namespace toolkit {

// The text-style sizes and weights of this desktop host, in points: a desktop's sizes, smaller than a
// phone's (one text size: the host offers no larger or smaller reading sizes, so a custom face
// "relative to" a style keeps the size it names).
//
//   largeTitle 26, title 22, title2 17, title3 15, headline 13 semibold, body 13, callout 12,
//   subheadline 11, footnote 10, caption 10, caption2 10.
struct Typography {
    static double pointSize(TextStyle style);
    static Font::Weight defaultWeight(TextStyle style);

    // The size a font draws at, before any minimum-scale shrinking.
    static double pointSize(const Font& font);
    // The weight a font draws with.
    static Font::Weight weight(const Font& font);
};

}  // namespace toolkit
