#include "notify/Notifications.hpp"

#include "notify/SessionBusLibrary.hpp"

#include <cstdint>
#include <string>

namespace notify {
namespace {

// Every notification is one signal with the name as its only argument; observers match on that argument.
constexpr const char* objectPath = "/org/desktopplatform/Notify";
constexpr const char* interfaceName = "org.desktopplatform.Notify";
constexpr const char* memberName = "Posted";

// How long a post or a subscription may wait for the bus before giving up.
constexpr std::chrono::milliseconds busDeadline{2000};

using Clock = std::chrono::steady_clock;

// Only called once the library is loaded: a bus exists only then.
const SessionBusLibrary& sdBus() { return *SessionBusLibrary::get(); }

// Owners of the library's objects, released through the loaded library (its functions are known only at
// run time, so the owners are deleters rather than foundation::Handle).
struct BusCloser {
    void operator()(sd_bus* bus) const { sdBus().closeUnref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
struct SlotReleaser {
    void operator()(sd_bus_slot* slot) const { sdBus().slotUnref(slot); }
};
using Slot = std::unique_ptr<sd_bus_slot, SlotReleaser>;

Bus openSessionBus() {
    if (SessionBusLibrary::get() == nullptr) return nullptr;
    sd_bus* bus = nullptr;
    if (sdBus().openUser(&bus) < 0) return nullptr;
    return Bus(bus);
}

// Runs the connection until done() holds; false when the deadline passes or the connection fails first.
template <class Done>
bool runUntil(sd_bus* bus, Clock::time_point deadline, Done done) {
    while (!done()) {
        const int processed = sdBus().process(bus, nullptr);
        if (processed < 0) return false;
        if (processed > 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        if (sdBus().wait(bus, static_cast<std::uint64_t>(left.count())) < 0) return false;
    }
    return true;
}

// The match rule for posts of name (a valid name). The bus picks the name out itself when it can be quoted
// plainly. The bus daemon and sd-bus read escapes in a quoted value differently (sd-bus takes a backslash
// as an escape everywhere, the daemon only before an apostrophe), so a name with an apostrophe or a
// backslash gets no arg0 term and is left to the observer's own check of every post. Commas and every
// other character stand for themselves inside the quotes. With names of at most maxNameLength bytes the
// rule stays well under the daemon's 1024-byte limit.
std::string matchRule(std::string_view name) {
    std::string rule = std::string("type='signal',path='") + objectPath + "',interface='" + interfaceName + "',member='" +
                       memberName + "'";
    if (name.find_first_of("'\\") == std::string_view::npos) rule += ",arg0='" + std::string(name) + "'";
    return rule;
}

int markDone(sd_bus_message*, void* userdata, sd_bus_error*) {
    *static_cast<bool*>(userdata) = true;
    return 0;
}

}  // namespace

std::string_view describe(Status status) {
    static_assert(maxNameLength == 255, "the message below states the bound");
    switch (status) {
        case Status::done: return {};
        case Status::invalidName: return "not a notification name (1 to 255 bytes of UTF-8 text without control characters)";
        case Status::noBus: return "no session bus reachable";
        case Status::busFailed: return "the session bus refused or did not answer in time";
    }
    return "failed";
}

Status post(std::string_view name) {
    if (!isValidName(name)) return Status::invalidName;
    const Bus bus = openSessionBus();
    if (!bus) return Status::noBus;
    const std::string text(name);
    if (sdBus().emitSignal(bus.get(), objectPath, interfaceName, memberName, "s", text.c_str()) < 0) return Status::busFailed;
    // The bus handles one sender's messages in order: once it answers a call sent after the signal, the
    // signal has been handed to every observer, so the process may exit at once.
    bool answered = false;
    if (sdBus().callMethodAsync(bus.get(), nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "GetId", markDone, &answered, "") < 0)
        return Status::busFailed;
    return runUntil(bus.get(), Clock::now() + busDeadline, [&] { return answered; }) ? Status::done : Status::busFailed;
}

struct Observer::State {
    Bus bus;      // declared first, so that it is closed last
    Slot match;
    std::string name;
    std::uint64_t pending = 0;
    bool installed = false;
    bool refused = false;
    bool lost = false;

    static int onSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* state = static_cast<State*>(userdata);
        const char* posted = nullptr;
        if (sdBus().messageRead(message, "s", &posted) >= 0 && posted != nullptr && state->name == posted) ++state->pending;
        return 0;
    }

    static int onInstalled(sd_bus_message* reply, void* userdata, sd_bus_error*) {
        auto* state = static_cast<State*>(userdata);
        if (sdBus().messageIsMethodError(reply, nullptr))
            state->refused = true;
        else
            state->installed = true;
        return 0;
    }
};

foundation::Result<Observer, Status> Observer::observe(std::string_view name) {
    if (!isValidName(name)) return Status::invalidName;
    auto state = std::make_unique<State>();
    state->bus = openSessionBus();
    if (!state->bus) return Status::noBus;
    state->name = std::string(name);
    const std::string rule = matchRule(name);
    sd_bus_slot* match = nullptr;
    if (sdBus().addMatchAsync(state->bus.get(), &match, rule.c_str(), State::onSignal, State::onInstalled, state.get()) < 0)
        return Status::busFailed;
    state->match.reset(match);
    // Subscribed only once the bus has confirmed the match: from then on no post is missed.
    State* raw = state.get();
    if (!runUntil(raw->bus.get(), Clock::now() + busDeadline, [raw] { return raw->installed || raw->refused; }) ||
        raw->refused)
        return Status::busFailed;
    return Observer(std::move(state));
}

bool Observer::wait(std::chrono::milliseconds timeout) {
    if (!state_) return false;
    State* state = state_.get();
    runUntil(state->bus.get(), Clock::now() + timeout, [state] { return state->pending > 0; });
    state->lost = state->lost || sdBus().isOpen(state->bus.get()) <= 0;
    if (state->pending == 0) return false;
    --state->pending;
    return true;
}

bool Observer::connected() const { return state_ && !state_->lost; }

Observer::Observer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Observer::Observer(Observer&&) noexcept = default;
Observer& Observer::operator=(Observer&&) noexcept = default;
Observer::~Observer() = default;

}  // namespace notify
