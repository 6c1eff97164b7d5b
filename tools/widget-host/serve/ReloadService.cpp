/*
 * Owns a well-known name on the user's session bus and turns two method calls there into calls of
 * the reload handler. start() connects, registers the object, claims the name and only then
 * launches the thread, which from then on is alone in using the connection. Both handlers
 * therefore run on that thread, not on the caller's. Destroying the service wakes the thread,
 * joins it and then closes the connection.
 */
#include "ReloadService.hpp"

#include "foundation/Handle.hpp"
#include "foundation/WakeUp.hpp"
#include "widgetkit/WidgetCenter.hpp"

#include <systemd/sd-bus.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

namespace widgethost::serve {
namespace {

constexpr std::size_t maxKindLength = 256;

// Ending the connection gives up the name it owns.
using Bus = foundation::Handle<sd_bus, sd_bus_flush_close_unref>;
using Slot = foundation::Handle<sd_bus_slot, sd_bus_slot_unref>;

}  // namespace

// Lives on the heap and must not move: sd-bus and the thread both hold its address.
struct ReloadService::State {
    Bus bus;      // declared first, so that it is closed last
    Slot object;
    Handler onReload;
    LostHandler onLost;
    foundation::WakeUp stop;  // signalled to end the thread
    std::thread thread;

    // Joins before any member is destroyed, since run() uses them all. After a failed start()
    // there is no thread, and nothing to wait for.
    ~State() {
        if (thread.joinable()) {
            stop.signal();
            thread.join();
        }
    }

    static std::string caller(sd_bus_message* message) {
        const char* sender = sd_bus_message_get_sender(message);
        return sender != nullptr ? sender : "?";
    }

    // The text read belongs to the message, so the handler gets a copy. A negative return with the
    // error set becomes an error reply to the caller.
    static int reloadKind(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* state = static_cast<State*>(userdata);
        const char* kind = nullptr;
        if (sd_bus_message_read(message, "s", &kind) < 0 || kind == nullptr)
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "ReloadTimelines takes one text, the widget kind");
        // The length is counted in bytes: 1 and 256 pass, 0 and 257 do not.
        if (std::strlen(kind) == 0 || std::strlen(kind) > maxKindLength)
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "a widget kind is 1 to 256 characters");
        // The reply follows the handler, so a slow handler keeps the caller waiting and holds up
        // the next call.
        state->onReload(std::string(kind), caller(message));
        return sd_bus_reply_method_return(message, "");
    }

    static int reloadAll(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* state = static_cast<State*>(userdata);
        // No kind stands for all of them.
        state->onReload(std::nullopt, caller(message));
        return sd_bus_reply_method_return(message, "");
    }

    static const sd_bus_vtable* table() {
        // Static because sd-bus keeps a pointer to the table for as long as the object is
        // registered.
        static const sd_bus_vtable methods[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("ReloadTimelines", "s", "", reloadKind, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("ReloadAllTimelines", "", "", reloadAll, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        return methods;
    }

    // Serves the bus until stopped: asleep until the bus has something or the stop is written. A bus that
    // goes away is said once.
    void run() {
        for (;;) {
            // Handles at most one thing per call. A positive result means there may be more, so
            // the loop sleeps only after a 0; otherwise messages already read into memory could
            // wait unnoticed by poll.
            const int processed = sd_bus_process(bus.get(), nullptr);
            if (processed < 0) {
                if (onLost) onLost(std::strerror(-processed));
                return;
            }
            if (processed > 0) continue;
            std::uint64_t until = 0;
            int timeout = -1;
            // The bus gives an absolute time in microseconds on the monotonic clock, or the
            // largest value for none, which leaves the poll without a limit.
            if (sd_bus_get_timeout(bus.get(), &until) >= 0 && until != UINT64_MAX) {
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
                // Rounded up to whole milliseconds: 1500 µs left gives 2 ms, where 1 ms would wake
                // too early and go round again. A time already past gives 0. The 60 second cap
                // keeps the value within an int, and the next round works out what remains.
                timeout = until <= nowUs ? 0 : static_cast<int>(std::min<std::uint64_t>((until - nowUs + 999) / 1000, 60'000));
            }
            const int events = sd_bus_get_events(bus.get());
            pollfd fds[2] = {{sd_bus_get_fd(bus.get()), static_cast<short>(events < 0 ? POLLIN : events), 0},
                             {stop.descriptor(), POLLIN, 0}};
            // A signal that interrupts the wait is no failure: the loop goes round again.
            if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
                if (onLost) onLost(std::strerror(errno));
                return;
            }
            // A requested stop ends the thread without calling onLost.
            if (fds[1].revents != 0) return;
        }
    }
};

foundation::Result<std::unique_ptr<ReloadService>> ReloadService::start(Handler onReload, LostHandler onLost) {
    auto state = std::make_unique<State>();
    state->onReload = std::move(onReload);
    state->onLost = std::move(onLost);
    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_user(&bus); r < 0)
        return foundation::Failure{std::string("cannot reach the session bus: ") + std::strerror(-r)};
    // Handed over at once, so that each early return below closes the connection.
    state->bus.reset(bus);
    sd_bus_slot* object = nullptr;
    // Registered before the name is claimed, so whoever finds the name also finds the object.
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
    State* raw = state.get();
    // Started last, when nothing can fail any more. It takes the bare pointer because ownership
    // moves into the service while the State stays where it is.
    raw->thread = std::thread([raw] { raw->run(); });
    return std::unique_ptr<ReloadService>(new ReloadService(std::move(state)));
}

ReloadService::ReloadService(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is a complete type, as destroying its unique_ptr requires.
ReloadService::~ReloadService() = default;

}  // namespace widgethost::serve
