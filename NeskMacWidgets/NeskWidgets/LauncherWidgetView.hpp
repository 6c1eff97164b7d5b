#pragma once

#include "launch/LaunchAction.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// The entry view of the add and talk widgets: one launcher tile that opens the action's deep link from
// anywhere on the widget, over the talk gradient (talk in full colour) or the widget surface.
struct LauncherWidgetView {
    toolkit::Environment<toolkit::WidgetFamily> family;
    toolkit::Environment<toolkit::WidgetRenderingMode> mode;
    toolkit::Environment<toolkit::ColorScheme> scheme;
    LaunchAction action;

    explicit LauncherWidgetView(LaunchAction tileAction) : action(tileAction) {}

    toolkit::View body() const;
};

}  // namespace nesk
