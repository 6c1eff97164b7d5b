#pragma once

#include <cstdint>

#include "LauncherViews/LauncherPalette.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// The texts both Now layouts share: the serif title "Now", the count beside it, and the empty state.
// Each is drawn in its palette colour in full colour and in the host's adaptive style otherwise.
struct NowTexts {
    static toolkit::View title(const LauncherPalette& palette, bool fullColor);
    // The snapshot's count in decimal digits; nothing at all when it is below 1.
    static toolkit::View count(std::int64_t count, const LauncherPalette& palette, bool fullColor);
    static toolkit::View emptyState(const LauncherPalette& palette, bool fullColor);
};

}  // namespace nesk
