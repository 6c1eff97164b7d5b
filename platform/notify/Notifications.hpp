#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace notify {

// Posts a system-wide notification by name: every observer of that name in other processes receives it.
// With no session bus reachable it does nothing and reports nothing.
void post(std::string_view name);

// Watches one notification name on the session bus.
class Observer {
public:
    // Nothing when the session bus cannot be reached.
    static std::optional<Observer> observe(std::string_view name);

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
