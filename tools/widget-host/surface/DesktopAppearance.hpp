#pragma once

#include "toolkit/view/Color.hpp"
#include "toolkit/view/Environment.hpp"

#include <functional>
#include <optional>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace widgethost::serve {

// The desktop's colour scheme and accent colour, as the XDG desktop portal gives them on the session bus
// (org.freedesktop.portal.Settings, namespace org.freedesktop.appearance: key color-scheme, 1 prefers
// dark and anything else light; key accent-color, three sRGB channels from 0 to 1, any out of that range
// meaning none), followed live through its SettingChanged signal. Only the portal's own signals are
// taken. Light and no accent colour until the portal has answered, and when there is none.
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

    std::function<void()> onChange_;
    toolkit::ColorScheme scheme_ = toolkit::ColorScheme::light;
    std::optional<toolkit::Color> accent_;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
    GCancellable* asking_;  // the question to the portal, cancelled when this goes
};

}  // namespace widgethost::serve
