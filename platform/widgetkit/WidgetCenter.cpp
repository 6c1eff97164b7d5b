#include "widgetkit/WidgetCenter.hpp"

#include "notify/SessionBusLibrary.hpp"

#include <cstring>
#include <memory>
#include <string>

namespace widgetkit {
namespace {

// A running host answers at once; this leaves the bus time to start one that is installed as a service.
constexpr std::uint64_t callTimeoutMicroseconds = 10'000'000;

// libsystemd is loaded on the first call, so that a program that links the widget center but never
// reloads (the widget host answering a timeline) starts without it.
const notify::SessionBusLibrary& sd() { return *notify::SessionBusLibrary::get(); }

struct BusCloser {
    void operator()(sd_bus* bus) const { sd().closeUnref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd().messageUnref(message); }
};

// Calls method on the host with at most one string argument; the answer tells whether a host took it.
WidgetCenter::Delivery call(const char* method, const std::string* argument) {
    if (notify::SessionBusLibrary::get() == nullptr) return WidgetCenter::Delivery::noBus;
    sd_bus* raw = nullptr;
    if (sd().openUser(&raw) < 0) return WidgetCenter::Delivery::noBus;
    const std::unique_ptr<sd_bus, BusCloser> bus(raw);
    sd_bus_message* rawCall = nullptr;
    if (sd().messageNewMethodCall(bus.get(), &rawCall, WidgetCenter::busName, WidgetCenter::objectPath,
                                       WidgetCenter::interfaceName, method) < 0)
        return WidgetCenter::Delivery::noBus;
    const std::unique_ptr<sd_bus_message, MessageUnref> message(rawCall);
    // The bus starts a host that is installed as a D-Bus service when none runs; without one, nobody
    // takes the call (noHost).
    if (argument != nullptr && sd().messageAppend(message.get(), "s", argument->c_str()) < 0)
        return WidgetCenter::Delivery::noBus;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    const int result = sd().call(bus.get(), message.get(), callTimeoutMicroseconds, &error, &rawReply);
    const std::unique_ptr<sd_bus_message, MessageUnref> reply(rawReply);
    WidgetCenter::Delivery delivery = WidgetCenter::Delivery::delivered;
    if (result < 0) {
        const bool nobody = sd().errorHasName(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                            sd().errorHasName(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
                            sd().errorHasName(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) ||
                            sd().errorHasName(&error, SD_BUS_ERROR_UNKNOWN_METHOD);
        delivery = nobody                                                  ? WidgetCenter::Delivery::noHost
                   : sd().errorHasName(&error, SD_BUS_ERROR_INVALID_ARGS) ? WidgetCenter::Delivery::badKind
                                                                               : WidgetCenter::Delivery::noBus;
    }
    sd().errorFree(&error);
    return delivery;
}

}  // namespace

WidgetCenter& WidgetCenter::shared() {
    static WidgetCenter center;
    return center;
}

WidgetCenter::Delivery WidgetCenter::reloadTimelines(std::string_view kind) {
    if (kind.find('\0') != std::string_view::npos) return Delivery::badKind;
    const std::string text(kind);
    return call("ReloadTimelines", &text);
}

WidgetCenter::Delivery WidgetCenter::reloadAllTimelines() { return call("ReloadAllTimelines", nullptr); }

}  // namespace widgetkit
