/*
 * Maps GTK's monitors to their connector names, by the monitor's model on X11 and by a short
 * blocking exchange with the compositor on Wayland. That exchange takes two round trips: the first
 * finds the xdg-output manager among the registry's globals, the second collects a name for each
 * output. It runs on a private event queue, so waiting here dispatches none of GTK's own events.
 * The Wayland objects made for it are destroyed before the map is returned.
 */
#include "OutputNames.hpp"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <cstring>
#include <vector>

namespace widgethost::serve {
namespace {

struct Asked {
    // Stays null when the registry announces no manager of version 2 or later; the second round
    // trip is then skipped.
    zxdg_output_manager_v1* manager = nullptr;
};

// What one output's listener writes to: the monitor belongs to GDK, the xdg-output is destroyed
// below once its name is read.
struct Named {
    GdkMonitor* monitor;
    zxdg_output_v1* output;
    std::string name;
};

}  // namespace

std::map<GdkMonitor*, std::string> outputNames(GdkDisplay* display) {
    std::map<GdkMonitor*, std::string> names;
    if (!GDK_IS_WAYLAND_DISPLAY(display)) {
        // X11 names each monitor after its RandR output.
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            if (const char* model = gdk_monitor_get_model(monitor)) names.emplace(monitor, model);
        }
        return names;
    }
    // GDK's own connection, borrowed: it must not be disconnected here.
    wl_display* wayland = gdk_wayland_display_get_wl_display(display);
    wl_event_queue* queue = wl_display_create_queue(wayland);
    // A wrapper can be given a queue without changing the queue of GDK's display. Objects created
    // through it start on that queue, so no event of theirs can slip onto the default one before
    // they are moved.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(wayland));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);

    static const wl_registry_listener registryListener = {
        [](void* data, wl_registry* found, std::uint32_t name, const char* interface, std::uint32_t version) {
            // The name event exists from version 2 on, hence the test, and the bind asks for
            // exactly the version this listener is written for.
            if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= 2)
                static_cast<Asked*>(data)->manager =
                    static_cast<zxdg_output_manager_v1*>(wl_registry_bind(found, name, &zxdg_output_manager_v1_interface, 2));
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    Asked asked;
    wl_registry_add_listener(registry, &registryListener, &asked);
    // Returns once the compositor has answered everything sent so far, so the globals have been
    // announced by then and asked is filled.
    wl_display_roundtrip_queue(wayland, queue);

    if (asked.manager) {
        // The slots follow the protocol's order of events: position, size, done, name,
        // description. The unused ones are empty functions, since libwayland aborts on an event
        // whose handler is null.
        static const zxdg_output_v1_listener outputListener = {
            [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
            [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
            [](void*, zxdg_output_v1*) {},
            [](void* data, zxdg_output_v1*, const char* name) { static_cast<Named*>(data)->name = name; },
            [](void*, zxdg_output_v1*, const char*) {},
        };
        std::vector<Named> outputs;
        const int count = gdk_display_get_n_monitors(display);
        outputs.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            wl_output* output = gdk_wayland_monitor_get_wl_output(monitor);
            if (!output) continue;
            outputs.push_back(Named{monitor, zxdg_output_manager_v1_get_xdg_output(asked.manager, output), {}});
        }
        // Only now, with the vector full: each listener keeps the address of its element, which a
        // later push_back could move.
        for (auto& named : outputs) zxdg_output_v1_add_listener(named.output, &outputListener, &named);
        wl_display_roundtrip_queue(wayland, queue);
        for (auto& named : outputs) {
            // An output that got no name is left out of the map, not entered with an empty one.
            if (!named.name.empty()) names.emplace(named.monitor, named.name);
            zxdg_output_v1_destroy(named.output);
        }
        zxdg_output_manager_v1_destroy(asked.manager);
    }
    // The queue goes last, after the objects attached to it.
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return names;
}

}  // namespace widgethost::serve
