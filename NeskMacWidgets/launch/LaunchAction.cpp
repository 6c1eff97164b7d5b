/*
 * Converts launch actions to and from their wire texts and builds the widget deep link from the
 * same texts, so link and record agree.
 */
#include "launch/LaunchAction.hpp"

#include "launch/LaunchSource.hpp"

#include <string>

namespace nesk {

std::string_view rawValue(LaunchAction action) {
    switch (action) {
        case LaunchAction::add: return "add";
        case LaunchAction::talk: return "talk";
    }
    return {};
}

// Searches by rawValue(), so both directions share one spelling; a new action must be added to
// this list too, or its text yields nothing.
std::optional<LaunchAction> launchActionFromRawValue(std::string_view text) {
    for (const auto action : {LaunchAction::add, LaunchAction::talk}) {
        if (rawValue(action) == text) return action;
    }
    return std::nullopt;
}

foundation::URL widgetURL(LaunchAction action) {
    const std::string text = "nesk://" + std::string(rawValue(action)) + "?from=" + std::string(rawValue(LaunchSource::widget));
    // Both texts are fixed and valid, so parsing cannot fail.
    return *foundation::URL::parse(text);
}

}  // namespace nesk
