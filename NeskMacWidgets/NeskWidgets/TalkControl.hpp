/*
 * Declares a control whose button carries an intent: a tap runs TalkToNeskControlIntent, which
 * posts a talk request with control as its source.
 */
#pragma once

#include "intents/TalkToNeskControlIntent.hpp"
#include "widgetkit/StaticControlConfiguration.hpp"

namespace nesk {

// The Control Center control that opens Nesk listening. Its image is the bundle's "nesk.talk".
struct TalkControl {
    static constexpr const char* kind = "com.brolt.nesk.control.talk";

    auto body() const {
        return widgetkit::StaticControlConfiguration(kind,
                                                     [] {
                                                         // The outer closure builds the button, the inner one
                                                         // its label. The intent holds no data, so a fresh
                                                         // one can be made each time.
                                                         return widgetkit::ControlWidgetButton(TalkToNeskControlIntent{}, [] {
                                                             return widgetkit::Label("Talk to Nesk", "nesk.talk");
                                                         });
                                                     })
            .displayName("Talk to Nesk")
            .description("Opens Nesk listening.");
    }
};

}  // namespace nesk
