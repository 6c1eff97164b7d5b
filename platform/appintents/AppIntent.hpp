#pragma once

#include "appintents/IntentModes.hpp"
#include "appintents/IntentResult.hpp"
#include "appintents/LocalizedStringResource.hpp"

#include <concepts>
#include <string_view>

namespace appintents {

// An app intent: a value made without arguments, with static metadata and a perform step that the host
// runs. An intent names itself (typeName) so that a host can find it by its type name.
//
//   static std::string_view typeName();
//   static const LocalizedStringResource& title();
//   static IntentModes supportedModes();         (optional; background when absent)
//   static bool isDiscoverable();                (optional; the platform default, true, when absent)
//   IntentResult perform() const;                moves to the main actor (MainActor::run) before its body
template <class T>
concept AppIntent = std::default_initializable<T> && requires(const T intent) {
    { T::typeName() } -> std::convertible_to<std::string_view>;
    { T::title() } -> std::convertible_to<const LocalizedStringResource&>;
    { intent.perform() } -> std::same_as<IntentResult>;
};

// The platform defaults of the optional metadata.
inline constexpr bool defaultIsDiscoverable = true;

template <AppIntent T>
bool isDiscoverable() {
    if constexpr (requires { { T::isDiscoverable() } -> std::convertible_to<bool>; })
        return T::isDiscoverable();
    else
        return defaultIsDiscoverable;
}

template <AppIntent T>
IntentModes supportedModes() {
    if constexpr (requires { { T::supportedModes() } -> std::convertible_to<IntentModes>; })
        return T::supportedModes();
    else
        return IntentModes::background();
}

}  // namespace appintents
