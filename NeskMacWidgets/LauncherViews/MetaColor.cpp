/*
 * Picks an annotation's colour from the row's kind and the scheme. The rendering mode is not an
 * input, so callers ask only in full colour.
 */
#include "LauncherViews/MetaColor.hpp"

#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/Rgb255.hpp"

namespace nesk {

toolkit::Color overdueRed(bool dark) { return dark ? rgb255(255, 107, 107) : rgb255(201, 42, 42); }

toolkit::Color metaColor(NowSnapshot::Kind kind, bool dark) {
    const LauncherPalette palette{dark};
    switch (kind) {
        case NowSnapshot::Kind::overdue: return overdueRed(dark);
        case NowSnapshot::Kind::time: return palette.accentText();
        case NowSnapshot::Kind::place:
        case NowSnapshot::Kind::person:
        case NowSnapshot::Kind::none: return palette.inkSecondary();
    }
    // Reached only by a value outside the listed kinds; with no default label, a compiler can warn
    // when a new kind is left out above.
    return palette.inkSecondary();
}

}  // namespace nesk
