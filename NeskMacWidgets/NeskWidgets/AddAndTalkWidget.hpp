#pragma once

#include "NeskWidgets/MediumWidgetView.hpp"
#include "NeskWidgets/LauncherProvider.hpp"
#include "widgetkit/StaticConfiguration.hpp"
#include "widgetkit/ToolkitViewArchiving.hpp"

namespace nesk {

// Both launchers side by side. Medium only; its family list is made on each evaluation.
struct AddAndTalkWidget {
    static constexpr const char* kind = "com.brolt.nesk.widget.both";

    auto body() const {
        return widgetkit::StaticConfiguration(kind, LauncherProvider{},
                                              [](const LauncherEntry&) { return toolkit::View(MediumWidgetView()); })
            .configurationDisplayName("Add or talk")
            .description("Opens Nesk to type or talk.")
            .supportedFamilies({toolkit::WidgetFamily::systemMedium});
    }
};

}  // namespace nesk
