#pragma once

#include "appintents/AppIntent.hpp"

#include <string_view>

namespace nesk {

// The add control's action.
struct AddToNeskControlIntent {
    static std::string_view typeName() { return "AddToNeskControlIntent"; }
    static const appintents::LocalizedStringResource& title();
    static appintents::IntentModes supportedModes();
    // The action of the add control; hidden from Shortcuts.
    static bool isDiscoverable() { return false; }
    // On the main actor: leaves the pending launch record (add from control) and posts the launch notification.
    appintents::IntentResult perform() const;
};

}  // namespace nesk
