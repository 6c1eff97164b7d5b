#pragma once

#include <string_view>

namespace widgetkit {

// Asks the running widget host to reload timelines, as an application does after its data changed.
// Widgets whose timelines end in the policy `never` change only when asked here.
//
// The host serves these requests on the session bus: well-known name org.desktopplatform.WidgetCenter,
// object /org/desktopplatform/WidgetCenter, interface org.desktopplatform.WidgetCenter, methods
// ReloadTimelines(s kind) and ReloadAllTimelines(). The host answers once the reload is queued; it asks
// the extension and redraws afterwards.
class WidgetCenter {
public:
    static constexpr const char* busName = "org.desktopplatform.WidgetCenter";
    static constexpr const char* objectPath = "/org/desktopplatform/WidgetCenter";
    static constexpr const char* interfaceName = "org.desktopplatform.WidgetCenter";

    // What became of a request. Applications may ignore it; tools tell the person.
    enum class Delivery {
        delivered,  // a host took the request
        noHost,     // the session bus is there but no host serves widgets on it
        noBus,      // no session bus could be reached (or it did not answer within ten seconds)
        badKind,    // the kind cannot name a widget (it holds a NUL, or the host refused it): nothing reloads
    };

    static WidgetCenter& shared();

    // Reloads the timelines of every placed widget of kind.
    Delivery reloadTimelines(std::string_view kind);
    // Reloads the timelines of every placed widget.
    Delivery reloadAllTimelines();

private:
    WidgetCenter() = default;
};

}  // namespace widgetkit
