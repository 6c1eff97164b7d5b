/*
 * Declares a launcher widget with fixed content: LauncherProvider supplies the entries, and the
 * view is built for the talk action whatever the entry holds.
 */
#pragma once

#include "NeskWidgets/LauncherWidgetView.hpp"
#include "NeskWidgets/LauncherProvider.hpp"
#include "NeskWidgets/WidgetFamilies.hpp"
#include "widgetkit/StaticConfiguration.hpp"
#include "widgetkit/ToolkitViewArchiving.hpp"

namespace nesk {

// The talk launcher: one tap opens Nesk listening. Small only.
struct TalkWidget {
    static constexpr const char* kind = "com.brolt.nesk.widget.talk";

    auto body() const {
        // The entry parameter is unnamed because the action alone decides the view; another
        // launcher differs here by its LaunchAction.
        return widgetkit::StaticConfiguration(kind, LauncherProvider{},
                                              [](const LauncherEntry&) { return toolkit::View(LauncherWidgetView(LaunchAction::talk)); })
            .configurationDisplayName("Talk")
            .description("Opens Nesk listening, so you can just say it.")
            .supportedFamilies(smallLauncherFamilies());
    }
};

}  // namespace nesk
