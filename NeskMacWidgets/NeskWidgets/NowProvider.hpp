#pragma once

#include "NeskWidgets/NowEntry.hpp"
#include "widgetkit/TimelineProvider.hpp"

#include <functional>

namespace nesk {

// The Now widget's timeline provider. Stateless: every snapshot and timeline request reads the store
// afresh; placeholders never read it. May be called on any thread, several at once.
struct NowProvider {
    using Entry = NowEntry;

    // Now and the sample.
    NowEntry placeholder(const widgetkit::TimelineProviderContext& context) const;
    // Now and the stored snapshot; in a preview the sample when nothing with rows is stored; outside
    // previews the empty snapshot when nothing is stored.
    void getSnapshot(const widgetkit::TimelineProviderContext& context, std::function<void(NowEntry)> completion) const;
    // One entry (now, the stored snapshot or the empty one) and the reload policy never.
    void getTimeline(const widgetkit::TimelineProviderContext& context,
                     std::function<void(widgetkit::Timeline<NowEntry>)> completion) const;
};

}  // namespace nesk
