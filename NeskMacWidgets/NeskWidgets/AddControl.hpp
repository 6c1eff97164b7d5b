/*
 * Declares a control whose button carries AddToNeskControlIntent, the action run on a press.
 */
#pragma once

#include "intents/AddToNeskControlIntent.hpp"
#include "widgetkit/StaticControlConfiguration.hpp"

namespace nesk {

// The Control Center control that opens Nesk in add mode.
struct AddControl {
    // The system knows a placed control by this string, so changing it cuts off the controls
    // people have already added.
    static constexpr const char* kind = "com.brolt.nesk.control.add";

    auto body() const {
        return widgetkit::StaticControlConfiguration(kind,
                                                     [] {
                                                         return widgetkit::ControlWidgetButton(AddToNeskControlIntent{}, [] {
                                                             // The image name is the one LauncherLook::icon uses
                                                             // for add, so a renamed asset must change in both
                                                             // places.
                                                             return widgetkit::Label("Add to Nesk", "nesk.add");
                                                         });
                                                     })
            .displayName("Add to Nesk")
            .description("Opens Nesk ready to type.");
    }
};

}  // namespace nesk
