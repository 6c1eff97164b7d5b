/*
 * Answers every request at once with an entry stamped with the current time, calling the
 * completion before the method returns.
 */
#include "NeskWidgets/LauncherProvider.hpp"

namespace nesk {

LauncherEntry LauncherProvider::placeholder(const widgetkit::TimelineProviderContext&) const {
    return LauncherEntry{foundation::Date::now()};
}

void LauncherProvider::getSnapshot(const widgetkit::TimelineProviderContext&,
                                   std::function<void(LauncherEntry)> completion) const {
    completion(LauncherEntry{foundation::Date::now()});
}

void LauncherProvider::getTimeline(const widgetkit::TimelineProviderContext&,
                                   std::function<void(widgetkit::Timeline<LauncherEntry>)> completion) const {
    // A single entry with the never policy asks for no later reload, since the launchers show
    // nothing that changes with time.
    completion(widgetkit::Timeline<LauncherEntry>({LauncherEntry{foundation::Date::now()}},
                                                  widgetkit::TimelineReloadPolicy::never()));
}

}  // namespace nesk
