#pragma once

#include "toolkit/view/Environment.hpp"

#include <vector>

namespace nesk {

// The family lists the widget declarations share, each built once per process on first use.

// The Now widget's: small, then medium.
const std::vector<toolkit::WidgetFamily>& nowWidgetFamilies();
// AddWidget's and TalkWidget's: small alone.
const std::vector<toolkit::WidgetFamily>& smallLauncherFamilies();

}  // namespace nesk
