#pragma once

// Stand-ins for the entry views until the real ones (NowWidgetEntryView, LauncherWidgetView,
// MediumWidgetView) are written: each describes a plain text naming what it stands for. The widget
// declarations call only these, so replacing them is a change of this file and its .cpp alone.

#include "NeskWidgets/NowEntry.hpp"
#include "launch/LaunchAction.hpp"
#include "toolkit/View.hpp"

namespace nesk {

toolkit::View nowWidgetEntryViewStandIn(const NowEntry& entry);
toolkit::View launcherWidgetViewStandIn(LaunchAction action);
toolkit::View mediumWidgetViewStandIn();

}  // namespace nesk
