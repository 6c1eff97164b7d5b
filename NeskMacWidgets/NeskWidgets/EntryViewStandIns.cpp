/*
 * Builds plain texts that name a widget in place of its layout; only the Now variant reads its
 * entry, for the count.
 */
#include "NeskWidgets/EntryViewStandIns.hpp"

#include <string>

namespace nesk {

toolkit::View nowWidgetEntryViewStandIn(const NowEntry& entry) {
    return toolkit::VStack({
        toolkit::Text(toolkit::LocalizedKey("Now")),
        toolkit::Text(toolkit::LocalizedKey("%lld"), entry.snapshot.count),
        toolkit::Text(toolkit::Verbatim("com.brolt.nesk.widget.now")),
    });
}

toolkit::View launcherWidgetViewStandIn(LaunchAction action) {
    // The raw value becomes a std::string so that it can be joined to the literal in front.
    return toolkit::Text(toolkit::Verbatim("com.brolt.nesk.widget." + std::string(rawValue(action))));
}

toolkit::View mediumWidgetViewStandIn() { return toolkit::Text(toolkit::Verbatim("com.brolt.nesk.widget.both")); }

}  // namespace nesk
