#pragma once

#include "launch/LaunchAction.hpp"
#include "toolkit/view/Color.hpp"
#include "toolkit/view/TextContent.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// What a launcher shows for its action, the same in the small tile, the medium cards and the Now
// widget's buttons.
struct LauncherLook {
    // The glyph: the system symbol "mic.fill" for talk, the bundle image "nesk.add" for add.
    static toolkit::View icon(LaunchAction action);
    static toolkit::LocalizedKey title(LaunchAction action);               // "Add", "Just say it"
    static toolkit::LocalizedKey subtitle(LaunchAction action);            // what the tap does
    static toolkit::LocalizedKey accessibilityLabel(LaunchAction action);  // "Add to Nesk", "Talk to Nesk"
};

// The colours of a launcher's glyph, disc and texts. In full colour add draws palette ink and an accent
// glyph on its accentFill disc, talk draws white over the talk gradient; in the other rendering modes
// both use the host's primary and secondary styles on a disc of white at 16 %.
struct LauncherColors {
    toolkit::Color glyph;
    toolkit::Color disc;
    toolkit::Color title;
    toolkit::Color subtitle;

    static LauncherColors of(LaunchAction action, bool fullColor, bool dark);
};

}  // namespace nesk
