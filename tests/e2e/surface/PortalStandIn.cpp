// A stand-in for the XDG desktop portal's Settings, for the desktop surface's tests: it owns
// org.freedesktop.portal.Desktop on the session bus and answers Read of org.freedesktop.appearance
// color-scheme with "no preference" (0) and accent-color with none (channels out of range); on SIGUSR1 it
// turns to "prefer dark" (1), on SIGUSR2 to the accent colour its arguments give (three channels from 0
// to 1), and says so with SettingChanged. It writes "ready" to standard output once it owns the name.
//   portal_stand_in [RED GREEN BLUE]
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const introspection =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' name='namespace' direction='in'/><arg type='s' name='key' direction='in'/>"
    "<arg type='v' name='value' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s' name='namespace'/><arg type='s' name='key'/><arg type='v' name='value'/></signal>"
    "</interface></node>";

guint32 scheme = 0;
double accent[3] = {-1, -1, -1};
double laterAccent[3] = {-1, -1, -1};
GDBusConnection* bus = nullptr;

GVariant* accentValue() { return g_variant_new("(ddd)", accent[0], accent[1], accent[2]); }

void changed(const char* key, GVariant* value) {
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", key, value), nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
          GDBusMethodInvocation* invocation, gpointer) {
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    const bool ours = std::strcmp(method, "Read") == 0 && std::strcmp(space, "org.freedesktop.appearance") == 0;
    GVariant* value = !ours ? nullptr
                      : std::strcmp(key, "color-scheme") == 0 ? g_variant_new_uint32(scheme)
                      : std::strcmp(key, "accent-color") == 0 ? accentValue()
                                                               : nullptr;
    if (!value) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
        return;
    }
    // The portal's first version wraps the value in one variant more.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_variant(value)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4)
        for (int i = 0; i < 3; ++i) laterAccent[i] = std::strtod(argv[i + 1], nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, false);
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return 1;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable table = {call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &table, nullptr, nullptr, nullptr);
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer) {
            std::printf("ready\n");
            std::fflush(stdout);
        },
        [](GDBusConnection*, const gchar*, gpointer running) { g_main_loop_quit(static_cast<GMainLoop*>(running)); }, loop, nullptr);
    g_unix_signal_add(
        SIGUSR1,
        [](gpointer) -> gboolean {
            scheme = 1;
            changed("color-scheme", g_variant_new_uint32(scheme));
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    g_unix_signal_add(
        SIGUSR2,
        [](gpointer) -> gboolean {
            for (int i = 0; i < 3; ++i) accent[i] = laterAccent[i];
            changed("accent-color", accentValue());
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer running) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(running));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
    g_main_loop_unref(loop);
    return 0;
}
