#pragma once

#include "toolkit/view/Environment.hpp"

namespace widgetkit {

// What the host tells a timeline provider about a request: whether it shows the widget in its gallery of
// widgets that can be added, and the size the widget is placed at.
struct TimelineProviderContext {
    bool isPreview = false;
    toolkit::WidgetFamily family = toolkit::WidgetFamily::systemSmall;
};

}  // namespace widgetkit
