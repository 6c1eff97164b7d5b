#pragma once

#include "foundation/URL.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace nesk {

// The mode the main application opens into: add (capture panel, keyboard ready) or talk (listening at
// once). Its raw value is what crosses to the main application.
enum class LaunchAction { add, talk };

std::string_view rawValue(LaunchAction action);
// The action whose raw value is exactly text (byte for byte, case-sensitive), or nothing.
std::optional<LaunchAction> launchActionFromRawValue(std::string_view text);
// The deep link a widget tap opens: "nesk://" + raw value + "?from=widget".
foundation::URL widgetURL(LaunchAction action);

}  // namespace nesk

// Actions hash as their raw text.
template <>
struct std::hash<nesk::LaunchAction> {
    std::size_t operator()(nesk::LaunchAction action) const noexcept {
        return std::hash<std::string_view>{}(nesk::rawValue(action));
    }
};
