/*
 * Declares the add widget by joining LauncherProvider's entries to a LauncherWidgetView fixed to
 * the add action.
 */
#pragma once

#include "NeskWidgets/LauncherWidgetView.hpp"
#include "NeskWidgets/LauncherProvider.hpp"
#include "NeskWidgets/WidgetFamilies.hpp"
#include "widgetkit/StaticConfiguration.hpp"
#include "widgetkit/ToolkitViewArchiving.hpp"

namespace nesk {

// The add launcher: one tap opens Nesk in add mode. Small only.
struct AddWidget {
    // Placed widgets are tied to this string; a new value would orphan them.
    static constexpr const char* kind = "com.brolt.nesk.widget.add";

    auto body() const {
        // The entry is ignored because the tile depends on the action and the environment, not on
        // the entry's date.
        return widgetkit::StaticConfiguration(kind, LauncherProvider{},
                                              [](const LauncherEntry&) { return toolkit::View(LauncherWidgetView(LaunchAction::add)); })
            .configurationDisplayName("Add")
            .description("Opens Nesk with the keyboard up.")
            .supportedFamilies(smallLauncherFamilies());
    }
};

}  // namespace nesk
