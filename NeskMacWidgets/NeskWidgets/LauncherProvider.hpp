#pragma once

#include "NeskWidgets/LauncherEntry.hpp"
#include "widgetkit/TimelineProvider.hpp"

#include <functional>

namespace nesk {

// The timeline provider of the three launcher widgets: entries carry the time of the request and nothing
// else; the context and the store are never read.
struct LauncherProvider {
    using Entry = LauncherEntry;

    LauncherEntry placeholder(const widgetkit::TimelineProviderContext& context) const;
    void getSnapshot(const widgetkit::TimelineProviderContext& context, std::function<void(LauncherEntry)> completion) const;
    void getTimeline(const widgetkit::TimelineProviderContext& context,
                     std::function<void(widgetkit::Timeline<LauncherEntry>)> completion) const;
};

}  // namespace nesk
