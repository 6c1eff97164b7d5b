#pragma once

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// Both launchers side by side as cards of equal width, add leading and talk trailing; each card is a
// link to its action's deep link and one accessibility element with the button trait.
struct MediumLauncherView {
    toolkit::Environment<toolkit::WidgetRenderingMode> mode;
    toolkit::Environment<toolkit::ColorScheme> scheme;

    toolkit::View body() const;
};

}  // namespace nesk
