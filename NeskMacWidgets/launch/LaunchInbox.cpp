#include "launch/LaunchInbox.hpp"

#include "Resources/Settings.hpp"
#include "foundation/Date.hpp"
#include "foundation/UserDefaults.hpp"
#include "notify/Notifications.hpp"

#include <string>

namespace nesk::LaunchInbox {

void post(LaunchAction action, LaunchSource source) {
    if (auto store = foundation::UserDefaults::open(AppGroupIdentifier)) {
        const foundation::PropertyList::Dictionary record{
            {"action", std::string(rawValue(action))},
            {"from", std::string(rawValue(source))},
            {"at", foundation::Date::now().timeIntervalSince1970()},
        };
        [[maybe_unused]] const auto written = store->set(pendingKey, record);  // a failed write is not reported
    }  // the store is released here, before the notification goes out
    notify::post(notificationName);
}

}  // namespace nesk::LaunchInbox
