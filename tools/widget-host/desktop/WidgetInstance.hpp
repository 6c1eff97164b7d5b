#pragma once

#include "Place.hpp"

#include "toolkit/view/Environment.hpp"

#include <string>

namespace widgethost::desktop {

// A widget the person placed: its own id (a UUID the host gives it), the kind of widget it shows, one of
// the families the kind offers, and its place. Any number of instances may show one kind.
struct WidgetInstance {
    std::string id;
    std::string kind;
    toolkit::WidgetFamily family = toolkit::WidgetFamily::systemSmall;
    Place place;
    friend bool operator==(const WidgetInstance&, const WidgetInstance&) = default;
};

}  // namespace widgethost::desktop
