/*
 * Checks the JSON a snapshot is written as, first byte for byte against fixed texts and then by
 * sending difficult values through the encoder and back through the decoder. The two must agree on
 * each value, and encoding the decoded record again must give the same text.
 */
#include "snapshot/NowSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using nesk::NowSnapshot;
using Kind = NowSnapshot::Kind;

TEST(NowSnapshotEncoding, WritesTheKeysInOrderAndLeavesOutAbsentOnes) {
    const auto id = *foundation::UUID::parse("0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b");
    // The absent next is left out, but the empty list of rows is still written.
    const NowSnapshot bare{foundation::Date{740000000.5}, 0, {}, std::nullopt};
    EXPECT_EQ(bare.encodeJSON(), R"({"date":740000000.5,"count":0,"rows":[]})");

    // A whole date keeps its ".0", and the id, parsed from lower case, is written in capitals.
    const NowSnapshot full{foundation::Date{-2.0}, 7,
                           {{id, "Call \"Ann\"", "09:30", Kind::time}, {id, "Pay", std::nullopt, Kind::overdue}},
                           "More"};
    EXPECT_EQ(full.encodeJSON(),
              R"({"date":-2.0,"count":7,"rows":[)"
              R"({"id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","title":"Call \"Ann\"","meta":"09:30","kind":"time"},)"
              R"({"id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","title":"Pay","kind":"overdue"}],"next":"More"})");
}

TEST(NowSnapshotEncoding, RoundTripsThroughTheDecoder) {
    const double dates[] = {0.0, 0.1, 1.0 / 3.0, -1e-9, 740000000.123456789, 1e300, -1.7976931348623157e308,
                            std::numeric_limits<double>::denorm_min(), 9007199254740993.0};
    const std::int64_t counts[] = {0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    for (const double date : dates) {
        for (const std::int64_t count : counts) {
            // An empty meta beside an absent one must stay distinct. The NUL in next has to be
            // written as an escape, since the decoder rejects a raw one.
            const NowSnapshot snapshot{foundation::Date{date}, count,
                                       {{foundation::UUID::random(), "\xF0\x9F\x98\x80 \x01 \\ \"", "", Kind::person},
                                        {foundation::UUID::random(), "", std::nullopt, Kind::none}},
                                       std::string("a\0b", 3)};
            const std::string json = snapshot.encodeJSON();
            const auto decoded = NowSnapshot::decodeJSON(json);
            ASSERT_TRUE(decoded) << json;
            EXPECT_EQ(*decoded, snapshot) << json;
            // Equality treats 0.0 and -0.0 as the same, so the sign is compared separately.
            EXPECT_EQ(std::signbit(decoded->date.timeIntervalSinceReferenceDate), std::signbit(date)) << json;
            EXPECT_EQ(decoded->encodeJSON(), json);
        }
    }
}

}  // namespace
