#pragma once

#include "appintents/AppIntent.hpp"

#include <string_view>

namespace nesk {

// The talk control's action.
struct TalkToNeskControlIntent {
    static std::string_view typeName() { return "TalkToNeskControlIntent"; }
    static const appintents::LocalizedStringResource& title();
    static appintents::IntentModes supportedModes();
    // The action of the talk control; hidden from Shortcuts.
    static bool isDiscoverable() { return false; }
    // On the main actor: leaves the pending launch record (talk from control) and posts the launch notification.
    appintents::IntentResult perform() const;
};

}  // namespace nesk
