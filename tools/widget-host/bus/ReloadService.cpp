#include "ReloadService.hpp"

#include "foundation/Handle.hpp"
#include "widgetkit/WidgetCenter.hpp"

#include <glib.h>
#include <systemd/sd-bus.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace widgethost::serve {
namespace {

constexpr std::size_t maxKindLength = 256;
// Messages taken from the bus at one turn of the loop, so that a flood of calls does not hold it up.
constexpr int messagesPerTurn = 64;

// Ending the connection gives up the name it owns.
using Bus = foundation::Handle<sd_bus, sd_bus_flush_close_unref>;
using Slot = foundation::Handle<sd_bus_slot, sd_bus_slot_unref>;

}  // namespace

struct ReloadService::State {
    Bus bus;      // declared first, so that it is closed last
    Slot object;
    Handler onReload;
    LostHandler onLost;
    GSource* source = nullptr;  // the bus in the loop

    ~State() {
        if (source) {
            g_source_destroy(source);
            g_source_unref(source);
        }
    }

    static std::string caller(sd_bus_message* message) {
        const char* sender = sd_bus_message_get_sender(message);
        return sender != nullptr ? sender : "?";
    }

    static int reloadKind(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* state = static_cast<State*>(userdata);
        const char* kind = nullptr;
        if (sd_bus_message_read(message, "s", &kind) < 0 || kind == nullptr)
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "ReloadTimelines takes one text, the widget kind");
        if (std::strlen(kind) == 0 || std::strlen(kind) > maxKindLength)
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "a widget kind is 1 to 256 characters");
        state->onReload(std::string(kind), caller(message));
        return sd_bus_reply_method_return(message, "");
    }

    static int reloadAll(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* state = static_cast<State*>(userdata);
        state->onReload(std::nullopt, caller(message));
        return sd_bus_reply_method_return(message, "");
    }

    static const sd_bus_vtable* table() {
        static const sd_bus_vtable methods[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("ReloadTimelines", "s", "", reloadKind, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("ReloadAllTimelines", "", "", reloadAll, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        return methods;
    }

    // The bus as a source of the loop: it waits on the connection's descriptor for what sd-bus asks (to read,
    // or to write as well while a reply is queued) and until sd-bus's next timeout, which is at once while
    // messages it has read wait.
    struct BusSource {
        GSource source;
        State* state;
        gpointer descriptor;
        GIOCondition waitedFor;  // changed only when sd-bus asks otherwise: a change wakes the loop
    };

    static int millisecondsUntilDue(sd_bus* bus) {
        std::uint64_t until = 0;
        if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
        return until <= nowUs ? 0 : static_cast<int>(std::min<std::uint64_t>((until - nowUs + 999) / 1000, 60'000));
    }

    static GSourceFuncs* busSourceFunctions() {
        static GSourceFuncs functions = {
            [](GSource* source, gint* timeout) -> gboolean {
                auto& bus = *reinterpret_cast<BusSource*>(source);
                const int events = sd_bus_get_events(bus.state->bus.get());
                if (const auto wanted = static_cast<GIOCondition>(events < 0 ? G_IO_IN : events); wanted != bus.waitedFor) {
                    g_source_modify_unix_fd(source, bus.descriptor, wanted);
                    bus.waitedFor = wanted;
                }
                *timeout = millisecondsUntilDue(bus.state->bus.get());
                return *timeout == 0;
            },
            [](GSource* source) -> gboolean {
                auto& bus = *reinterpret_cast<BusSource*>(source);
                return g_source_query_unix_fd(source, bus.descriptor) != 0 || millisecondsUntilDue(bus.state->bus.get()) == 0;
            },
            [](GSource* source, GSourceFunc, gpointer) -> gboolean {
                return reinterpret_cast<BusSource*>(source)->state->serve() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            nullptr, nullptr, nullptr,
        };
        return &functions;
    }

    // Takes what the bus has, a turn's worth at most; false once the bus is gone, which is said once.
    bool serve() {
        for (int i = 0; i < messagesPerTurn; ++i) {
            const int processed = sd_bus_process(bus.get(), nullptr);
            if (processed < 0) {
                if (onLost) onLost(std::strerror(-processed));
                return false;
            }
            if (processed == 0) break;
        }
        return true;
    }

    void attach(GMainContext* context) {
        source = g_source_new(busSourceFunctions(), sizeof(BusSource));
        auto& added = *reinterpret_cast<BusSource*>(source);
        added.state = this;
        added.descriptor = g_source_add_unix_fd(source, sd_bus_get_fd(bus.get()), G_IO_IN);
        added.waitedFor = G_IO_IN;
        g_source_attach(source, context);
    }
};

foundation::Result<std::unique_ptr<ReloadService>> ReloadService::start(GMainContext* context, Handler onReload, LostHandler onLost) {
    auto state = std::make_unique<State>();
    state->onReload = std::move(onReload);
    state->onLost = std::move(onLost);
    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_user(&bus); r < 0)
        return foundation::Failure{std::string("cannot reach the session bus: ") + std::strerror(-r)};
    state->bus.reset(bus);
    sd_bus_slot* object = nullptr;
    if (const int r = sd_bus_add_object_vtable(bus, &object, widgetkit::WidgetCenter::objectPath,
                                               widgetkit::WidgetCenter::interfaceName, State::table(), state.get());
        r < 0)
        return foundation::Failure{std::string("cannot serve on the session bus: ") + std::strerror(-r)};
    state->object.reset(object);
    // Without queueing: a second host fails here instead of waiting for the first to go.
    if (const int r = sd_bus_request_name(bus, widgetkit::WidgetCenter::busName, 0); r < 0)
        return foundation::Failure{r == -EEXIST ? std::string("another widget host already serves ") +
                                                      widgetkit::WidgetCenter::busName + " on this session bus"
                                                : std::string("cannot own ") + widgetkit::WidgetCenter::busName + ": " +
                                                      std::strerror(-r)};
    state->attach(context);
    return std::unique_ptr<ReloadService>(new ReloadService(std::move(state)));
}

ReloadService::ReloadService(std::unique_ptr<State> state) : state_(std::move(state)) {}
ReloadService::~ReloadService() = default;

}  // namespace widgethost::serve
