#pragma once

#include "launch/LaunchAction.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// A one-tap launcher tile: the action's icon on a disc in the top leading corner, and at the bottom a
// large serif title over a one-line subtitle. One accessibility element with the button trait.
struct SmallLauncherView {
    toolkit::Environment<toolkit::WidgetRenderingMode> mode;
    toolkit::Environment<toolkit::ColorScheme> scheme;
    LaunchAction action;

    explicit SmallLauncherView(LaunchAction tileAction) : action(tileAction) {}

    toolkit::View body() const;
};

}  // namespace nesk
