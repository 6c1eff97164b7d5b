#pragma once

#include "toolkit/view/Color.hpp"
#include "toolkit/view/Environment.hpp"

#include <functional>
#include <optional>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace widgethost::serve {

// The desktop's colour scheme and accent colour, as the XDG desktop portal gives them on the session bus
// (org.freedesktop.portal.Settings, namespace org.freedesktop.appearance: key color-scheme, 1 prefers
// dark and anything else light; key accent-color, three sRGB channels from 0 to 1, any out of that range
// meaning none), followed live through its SettingChanged signal. Only the portal's own signals are
// taken: those whose sender is the connection that owns the portal's name as this last heard, checked
// here whatever the bus or GLib filter (a signal sent to this connection by name reaches it whatever it
// subscribed to). Light and no accent colour until the portal has answered, and when there is none; asked
// again when the portal's name gains an owner after it had none, or another.
class DesktopAppearance {
public:
    // onChange is called on the loop's thread (the default context's) whenever either changes.
    explicit DesktopAppearance(std::function<void()> onChange);
    ~DesktopAppearance();

    toolkit::ColorScheme scheme() const { return scheme_; }
    // The desktop's accent colour, opaque; nothing when it names none.
    const std::optional<toolkit::Color>& accent() const { return accent_; }

    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;

private:
    // A setting of the appearance namespace, as the portal sends it.
    void take(const char* key, GVariant* value);
    // Asks the portal for both settings.
    void ask();

    std::function<void()> onChange_;
    toolkit::ColorScheme scheme_ = toolkit::ColorScheme::light;
    std::optional<toolkit::Color> accent_;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
    unsigned watch_ = 0;
    std::string owner_;      // the unique name of the portal's owner; empty while it has none or is not known yet
    bool askOnOwner_ = false;  // whether a new owner is asked (the first was asked from the start)
    GCancellable* asking_;  // the question to the portal, cancelled when this goes
};

}  // namespace widgethost::serve
