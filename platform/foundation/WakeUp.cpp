/*
 * Wakes a poller through an eventfd counter: signals add up, and one nonblocking read takes them
 * all.
 */
#include "foundation/WakeUp.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace foundation {

WakeUp::WakeUp() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeUp::signal() const {
    const std::uint64_t one = 1;
    // Fails with EAGAIN only when the counter is full, thus already readable.
    [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
}

void WakeUp::clear() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto taken = ::read(fd_.get(), &count, sizeof count);
}

}  // namespace foundation
