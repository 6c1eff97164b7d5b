/*
 * Answers the widget host's requests with entries stamped with the current time. Each answer goes
 * out through the completion before the method returns, and nothing is kept between calls.
 */
#include "NeskWidgets/NowProvider.hpp"

#include "NeskWidgets/BuiltInSnapshots.hpp"

namespace nesk {

NowEntry NowProvider::placeholder(const widgetkit::TimelineProviderContext&) const {
    return NowEntry{foundation::Date::now(), sampleSnapshot()};
}

void NowProvider::getSnapshot(const widgetkit::TimelineProviderContext& context,
                              std::function<void(NowEntry)> completion) const {
    const std::optional<NowSnapshot> stored = NowSnapshot::load();
    const foundation::Date now = foundation::Date::now();
    const bool nothingToPreview = !stored || stored->rows.empty();
    // In a preview the sample replaces even a stored snapshot if that has no rows; outside
    // previews a stored snapshot without rows is shown as it is, with its own count and next line.
    const NowSnapshot& shown = context.isPreview && nothingToPreview ? sampleSnapshot() : stored ? *stored : emptySnapshot();
    completion(NowEntry{now, shown});
}

void NowProvider::getTimeline(const widgetkit::TimelineProviderContext&,
                              std::function<void(widgetkit::Timeline<NowEntry>)> completion) const {
    const foundation::Date now = foundation::Date::now();
    const std::optional<NowSnapshot> stored = NowSnapshot::load();
    completion(widgetkit::Timeline<NowEntry>({NowEntry{now, stored ? *stored : emptySnapshot()}},
                                             widgetkit::TimelineReloadPolicy::never()));
}

}  // namespace nesk
