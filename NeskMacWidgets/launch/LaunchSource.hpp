#pragma once

#include <string_view>

namespace nesk {

// Where a launch request came from. Its raw value is what crosses to the main application; within the
// extension requests come from widget (every deep link), control and shortcut.
enum class LaunchSource { icon, widget, control, shortcut, notification, url, hotkey, menu, menu_bar };

std::string_view rawValue(LaunchSource source);

}  // namespace nesk
