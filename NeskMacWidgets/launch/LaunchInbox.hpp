#pragma once

#include "launch/LaunchAction.hpp"
#include "launch/LaunchSource.hpp"

#include <string_view>

namespace nesk::LaunchInbox {

// The store key of the pending launch record and the system-wide notification that announces it.
inline constexpr std::string_view pendingKey = "nesk.launch.pending";
inline constexpr std::string_view notificationName = "com.brolt.nesk.launch";

// Hands a launch request to the main application: writes the pending launch record
// {action, from, at = seconds since 1970} under pendingKey, replacing any earlier one, then posts
// notificationName. When the store cannot be opened nothing is written and the notification is still
// posted. Never fails, never reports.
void post(LaunchAction action, LaunchSource source);

}  // namespace nesk::LaunchInbox
