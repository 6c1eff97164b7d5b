/*
 * Checks Date's conversions between seconds since 1970 and seconds since its reference date, and
 * its current time against the system clock.
 */
#include "foundation/Date.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using foundation::Date;

TEST(Date, ConvertsBetweenTheTwoEpochs) {
    EXPECT_EQ(Date::fromTimeIntervalSince1970(978307200.0).timeIntervalSinceReferenceDate, 0.0);
    EXPECT_EQ(Date{0}.timeIntervalSince1970(), 978307200.0);
    // A quarter is exact in a double, so strict equality works: 1718000000.25 becomes 739692800.25
    // and back.
    const Date fractional = Date::fromTimeIntervalSince1970(1718000000.25);
    EXPECT_EQ(fractional.timeIntervalSinceReferenceDate, 1718000000.25 - 978307200.0);
    EXPECT_EQ(fractional.timeIntervalSince1970(), 1718000000.25);
    EXPECT_LT(Date::distantPast(), Date{-1e9});
}

TEST(Date, NowIsTheSystemClockInFractionalSeconds) {
    // Readings on both sides bracket Date::now() without assuming how long the calls take.
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double now = Date::now().timeIntervalSince1970();
    const double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

}  // namespace
