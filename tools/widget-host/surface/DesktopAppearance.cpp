#include "DesktopAppearance.hpp"

#include "EventLog.hpp"

#include <gio/gio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace widgethost::serve {
namespace {

constexpr const char* portal = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settings = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* colorScheme = "color-scheme";
constexpr const char* accentColor = "accent-color";

// A value as the portal sends it, out of as many variants as the portal's version wraps it in (a new
// reference).
GVariant* unwrapped(GVariant* value) {
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    return inner;
}

// The colour-scheme preference in a value: a uint32; nothing for anything else.
std::optional<toolkit::ColorScheme> schemeIn(GVariant* value) {
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(value) == 1 ? toolkit::ColorScheme::dark : toolkit::ColorScheme::light;
}

// The accent colour in a value: three doubles, each from 0 to 1; none for any other (the portal's way of
// saying the desktop has none). Whether the value was one at all.
bool accentIn(GVariant* value, std::optional<toolkit::Color>& accent) {
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE("(ddd)"))) return false;
    double red = 0, green = 0, blue = 0;
    g_variant_get(value, "(ddd)", &red, &green, &blue);
    const auto inRange = [](double channel) { return std::isfinite(channel) && channel >= 0 && channel <= 1; };
    if (inRange(red) && inRange(green) && inRange(blue))
        accent = toolkit::Color{red, green, blue};
    else
        accent.reset();
    return true;
}

std::string hex(const toolkit::Color& color) {
    char text[8];
    const auto byte = [](double channel) { return static_cast<int>(std::lround(channel * 255)); };
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(color.red), byte(color.green), byte(color.blue));
    return text;
}

struct Question {
    DesktopAppearance* asker;
    const char* key;
};

}  // namespace

DesktopAppearance::DesktopAppearance(std::function<void()> onChange)
    : onChange_(std::move(onChange)), asking_(g_cancellable_new()) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return;
    // Who owns the portal's name, followed: its unique name is the only sender whose signals count. The
    // bus answers the owner before anything the portal answers to the questions below.
    watch_ = g_bus_watch_name_on_connection(
        bus_, portal, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
            auto* self = static_cast<DesktopAppearance*>(data);
            const bool another = self->owner_ != owner;
            self->owner_ = owner;
            if (another && self->askOnOwner_) self->ask();
            self->askOnOwner_ = true;
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
            auto* self = static_cast<DesktopAppearance*>(data);
            self->owner_.clear();
            self->askOnOwner_ = true;
        },
        this, nullptr);
    // Signals from the name's owner only: nobody else on the bus changes the desktop's style. The bus
    // delivers only the owner's broadcasts to this subscription; the sender is checked here too, since a
    // signal sent to this connection by name reaches it whatever it subscribed to.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, portal, settings, "SettingChanged", portalPath, appearance, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data) {
            auto* self = static_cast<DesktopAppearance*>(data);
            if (sender == nullptr || self->owner_.empty() || self->owner_ != sender) return;
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
            const gchar* space = nullptr;
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
            if (std::strcmp(space, appearance) == 0) self->take(key, value);
            g_variant_unref(value);
        },
        this, nullptr);
    ask();
}

DesktopAppearance::~DesktopAppearance() {
    g_cancellable_cancel(asking_);
    g_object_unref(asking_);
    if (bus_) {
        if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        if (watch_ != 0) g_bus_unwatch_name(watch_);
        g_object_unref(bus_);
    }
}

void DesktopAppearance::ask() {
    // Asked without waiting: a session without a portal answers with an error, which leaves the light style
    // and no accent colour. The questions are cancelled when this goes; their answers then touch nothing.
    for (const char* key : {colorScheme, accentColor}) {
        g_dbus_connection_call(
            bus_, portal, portalPath, settings, "Read", g_variant_new("(ss)", appearance, key), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, asking_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                const Question question = *static_cast<Question*>(data);
                delete static_cast<Question*>(data);
                // A cancelled question has no reply.
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                if (!reply) return;
                GVariant* value = g_variant_get_child_value(reply, 0);
                question.asker->take(question.key, value);
                g_variant_unref(value);
                g_variant_unref(reply);
            },
            new Question{this, key});
    }
}

void DesktopAppearance::take(const char* key, GVariant* value) {
    GVariant* inner = unwrapped(value);
    bool changed = false;
    if (std::strcmp(key, colorScheme) == 0) {
        if (const auto scheme = schemeIn(inner); scheme && *scheme != scheme_) {
            scheme_ = *scheme;
            changed = true;
            logEvent(std::string("the desktop's colour scheme is ") + (scheme_ == toolkit::ColorScheme::dark ? "dark" : "light"));
        }
    } else if (std::strcmp(key, accentColor) == 0) {
        std::optional<toolkit::Color> accent;
        if (accentIn(inner, accent) && accent != accent_) {
            accent_ = accent;
            changed = true;
            logEvent(accent_ ? "the desktop's accent colour is " + hex(*accent_) : std::string("the desktop names no accent colour"));
        }
    }
    g_variant_unref(inner);
    if (changed && onChange_) onChange_();
}

}  // namespace widgethost::serve
