#pragma once

#include <chrono>
#include <compare>

namespace foundation {

// A point in time: seconds since the reference date 2001-01-01T00:00:00Z, possibly negative or fractional.
struct Date {
    // Seconds between 1970-01-01T00:00:00Z and the reference date.
    static constexpr double referenceDateSince1970 = 978307200.0;

    double timeIntervalSinceReferenceDate = 0;

    static Date now() {
        const auto since1970 = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
        return Date{since1970.count() - referenceDateSince1970};
    }

    // A fixed moment in year 1, earlier than any real date.
    static constexpr Date distantPast() { return Date{-63114076800.0}; }

    static constexpr Date fromTimeIntervalSince1970(double seconds) { return Date{seconds - referenceDateSince1970}; }
    constexpr double timeIntervalSince1970() const { return timeIntervalSinceReferenceDate + referenceDateSince1970; }

    friend constexpr bool operator==(const Date&, const Date&) = default;
    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace foundation
