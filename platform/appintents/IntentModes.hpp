#pragma once

#include <cstdint>

namespace appintents {

// Where an intent may run: in the background, or with its application brought to the foreground.
struct IntentModes {
    std::uint8_t rawValue = 0;

    static constexpr IntentModes background() { return IntentModes{1}; }
    static constexpr IntentModes foreground() { return IntentModes{2}; }

    constexpr bool contains(IntentModes other) const { return (rawValue & other.rawValue) == other.rawValue; }
    friend constexpr IntentModes operator|(IntentModes a, IntentModes b) {
        return IntentModes{static_cast<std::uint8_t>(a.rawValue | b.rawValue)};
    }
    friend constexpr bool operator==(IntentModes, IntentModes) = default;
};

}  // namespace appintents
