/*
 * Keeps one pointer per thread to the environment in force; scopes replace it and put the previous
 * one back, so they must end in reverse order.
 */
#include "toolkit/view/Environment.hpp"

namespace toolkit {

namespace {

const EnvironmentValues*& currentSlot() {
    thread_local const EnvironmentValues* current = nullptr;
    return current;
}

}  // namespace

const EnvironmentValues& currentEnvironment() {
    static const EnvironmentValues defaults;
    const EnvironmentValues* current = currentSlot();
    return current ? *current : defaults;
}

// Only the address is kept, so `values` must outlive the scope.
EnvironmentScope::EnvironmentScope(const EnvironmentValues& values) : previous_(currentSlot()) { currentSlot() = &values; }

EnvironmentScope::~EnvironmentScope() { currentSlot() = previous_; }

}  // namespace toolkit
