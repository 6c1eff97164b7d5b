#pragma once

#include "appintents/IntentRegistry.hpp"
#include "widgetkit/WidgetBundle.hpp"

#include <vector>

namespace nesk {

// The widget extension's entry: its six members in order (the Now widget, the add, talk and add-or-talk
// launchers, then the add and talk controls) and its four app intents.
struct NeskWidgetBundle {
    std::vector<widgetkit::BundleMember> body() const;
    static appintents::IntentRegistry intents();

    // Hands the bundle to the host and serves it until the host closes the pipe. Reads no arguments.
    static int main();
};

}  // namespace nesk
