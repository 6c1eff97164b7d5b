#include "DesktopAppearance.hpp"

#include "EventLog.hpp"

#include <gio/gio.h>

#include <cstring>
#include <optional>

namespace widgethost::serve {
namespace {

constexpr const char* portal = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settings = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* colorScheme = "color-scheme";

// The colour-scheme preference in a value as the portal sends it: a uint32, in as many variants as the
// portal's version wraps it in; nothing for anything else.
std::optional<unsigned> preferenceIn(GVariant* value) {
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    std::optional<unsigned> preference;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) preference = g_variant_get_uint32(inner);
    g_variant_unref(inner);
    return preference;
}

}  // namespace

DesktopAppearance::DesktopAppearance(std::function<void()> onChange)
    : onChange_(std::move(onChange)), asking_(g_cancellable_new()) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return;
    // Signals from the name's owner only: nobody else on the bus changes the desktop's look.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, portal, settings, "SettingChanged", portalPath, appearance, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data) {
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
            const gchar* space = nullptr;
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
            if (std::strcmp(space, appearance) == 0 && std::strcmp(key, colorScheme) == 0) {
                if (const auto preference = preferenceIn(value)) static_cast<DesktopAppearance*>(data)->take(*preference);
            }
            g_variant_unref(value);
        },
        this, nullptr);
    // Asked without waiting: a session without a portal answers with an error, which leaves the light look.
    // The question is cancelled when this goes; its answer then touches nothing.
    g_dbus_connection_call(
        bus_, portal, portalPath, settings, "Read", g_variant_new("(ss)", appearance, colorScheme), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, asking_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // A cancelled question has no reply.
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (!reply) return;
            GVariant* value = g_variant_get_child_value(reply, 0);
            if (const auto preference = preferenceIn(value)) static_cast<DesktopAppearance*>(data)->take(*preference);
            g_variant_unref(value);
            g_variant_unref(reply);
        },
        this);
}

DesktopAppearance::~DesktopAppearance() {
    g_cancellable_cancel(asking_);
    g_object_unref(asking_);
    if (bus_) {
        if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        g_object_unref(bus_);
    }
}

void DesktopAppearance::take(unsigned preference) {
    const auto scheme = preference == 1 ? toolkit::ColorScheme::dark : toolkit::ColorScheme::light;
    if (scheme == scheme_) return;
    scheme_ = scheme;
    logEvent(std::string("the desktop's colour scheme is ") + (scheme == toolkit::ColorScheme::dark ? "dark" : "light"));
    if (onChange_) onChange_();
}

}  // namespace widgethost::serve
