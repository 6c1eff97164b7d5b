#pragma once

#include "foundation/Result.hpp"
#include "notify/NotificationName.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace notify {

// System-wide notifications by name travel as D-Bus signals on the session bus: object path
// /org/desktopplatform/Notify, interface org.desktopplatform.Notify, member Posted, one string argument
// holding the name (`dbus-monitor` shows them). Any process on the bus may post any name that
// isValidName accepts; posting and observing refuse every other name alike.

// How a post or a subscription went. Callers that report nothing (an extension) may ignore it.
enum class Status {
    done,
    invalidName,  // refused before the bus was asked: see isValidName
    noBus,        // no session bus reachable
    busFailed,    // the bus was reached but refused, failed or did not answer within two seconds
};

// What went wrong, for a message to a person ("no session bus reachable"); empty for done.
std::string_view describe(Status status);

// Posts a system-wide notification by name: every observer of that name in other processes receives it.
// Returns once the bus has delivered it, so a process may exit right after posting, giving up on an
// unresponsive bus after two seconds.
Status post(std::string_view name);

// Watches one notification name on the session bus.
class Observer {
public:
    // Subscribed once this returns: every later post of the name is received. A failure, with its status,
    // when the name is not valid or the session bus cannot be reached, refuses the subscription or does
    // not answer within two seconds.
    static foundation::Result<Observer, Status> observe(std::string_view name);

    // Waits up to timeout for the next post of the name; true when one arrived. Posts that arrive while
    // nobody waits are kept and returned by the next waits, one each.
    bool wait(std::chrono::milliseconds timeout);
    // False once the connection to the bus is lost: no post will arrive any more.
    bool connected() const;

    Observer(Observer&&) noexcept;
    Observer& operator=(Observer&&) noexcept;
    ~Observer();

private:
    struct State;
    explicit Observer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace notify
