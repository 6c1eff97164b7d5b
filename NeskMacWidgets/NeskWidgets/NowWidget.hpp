/*
 * Joins provider, view and families into one widget declaration: the host asks NowProvider for
 * entries, and the closure turns each into a NowWidgetEntryView.
 */
#pragma once

#include "NeskWidgets/NowWidgetEntryView.hpp"
#include "NeskWidgets/NowProvider.hpp"
#include "NeskWidgets/WidgetFamilies.hpp"
#include "widgetkit/StaticConfiguration.hpp"
#include "widgetkit/ToolkitViewArchiving.hpp"

namespace nesk {

// The Now widget: what is in Now, small and medium.
struct NowWidget {
    // The host tells widgets apart by this text, so it must differ from the other kinds and stay
    // stable.
    static constexpr const char* kind = "com.brolt.nesk.widget.now";

    auto body() const {
        return widgetkit::StaticConfiguration(kind, NowProvider{},
                                              [](const NowEntry& entry) { return toolkit::View(NowWidgetEntryView(entry)); })
            .configurationDisplayName("Now")
            .description("Shows what's in Now, with buttons to add or talk.")
            .supportedFamilies(nowWidgetFamilies());
    }
};

}  // namespace nesk
