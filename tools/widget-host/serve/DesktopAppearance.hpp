#pragma once

#include "toolkit/view/Environment.hpp"

#include <functional>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;

namespace widgethost::serve {

// The desktop's colour scheme, as the XDG desktop portal gives it on the session bus
// (org.freedesktop.portal.Settings, namespace org.freedesktop.appearance, key color-scheme: 1 prefers
// dark, anything else light), followed live through its SettingChanged signal. Only the portal's own
// signals are taken. Light until the portal has answered, and when there is none.
class DesktopAppearance {
public:
    // onChange is called on the loop's thread (the default context's) whenever the scheme changes.
    explicit DesktopAppearance(std::function<void()> onChange);
    ~DesktopAppearance();

    toolkit::ColorScheme scheme() const { return scheme_; }

    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;

private:
    void take(unsigned preference);

    std::function<void()> onChange_;
    toolkit::ColorScheme scheme_ = toolkit::ColorScheme::light;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
    GCancellable* asking_;  // the question to the portal, cancelled when this goes
};

}  // namespace widgethost::serve
