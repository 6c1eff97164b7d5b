#pragma once

#include "appintents/AppIntent.hpp"

#include <string_view>

namespace nesk {

// The Shortcuts action that opens Nesk in talk mode.
struct TalkToNeskIntent {
    static std::string_view typeName() { return "TalkToNeskIntent"; }
    static const appintents::LocalizedStringResource& title();
    static appintents::IntentModes supportedModes();
    // Discoverable: the platform default.
    // On the main actor: leaves the pending launch record (talk from shortcut) and posts the launch notification.
    appintents::IntentResult perform() const;
};

}  // namespace nesk
