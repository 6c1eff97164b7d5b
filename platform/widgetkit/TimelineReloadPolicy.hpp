#pragma once

#include "foundation/Date.hpp"

namespace widgetkit {

// When the host asks a provider for its next timeline: never of its own accord (only when told from
// outside to reload), once the last entry's date has passed, or after a given date.
struct TimelineReloadPolicy {
    enum class Kind { never, atEnd, after };

    Kind kind = Kind::atEnd;
    foundation::Date date;  // meaningful for after only

    static constexpr TimelineReloadPolicy never() { return {Kind::never, {}}; }
    static constexpr TimelineReloadPolicy atEnd() { return {Kind::atEnd, {}}; }
    static constexpr TimelineReloadPolicy after(foundation::Date when) { return {Kind::after, when}; }

    friend constexpr bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;
};

}  // namespace widgetkit
