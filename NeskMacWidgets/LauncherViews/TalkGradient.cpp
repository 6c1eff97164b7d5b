/*
 * Builds the talk gradient from fixed stops; it takes neither scheme nor mode, so callers decide
 * when it applies.
 */
#include "LauncherViews/TalkGradient.hpp"

#include "LauncherViews/Rgb255.hpp"

namespace nesk {

toolkit::LinearGradient talkGradient() {
    // Stops are listed in ascending order of location, and 0.55 puts the middle orange just below
    // the centre.
    return toolkit::LinearGradient{toolkit::Gradient{{
                                       {rgb255(247, 133, 58), 0.0},
                                       {rgb255(232, 89, 12), 0.55},
                                       {rgb255(217, 76, 8), 1.0},
                                   }},
                                   toolkit::UnitPoint::top, toolkit::UnitPoint::bottom};
}

}  // namespace nesk
