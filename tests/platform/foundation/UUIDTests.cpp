/*
 * Checks that UUID text is read in either case but written in upper case, that near misses are
 * refused, and that random values have the version 4 layout.
 */
#include "foundation/UUID.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

using foundation::UUID;

TEST(UUID, ParsesTheTextFormInEitherCase) {
    const auto upper = UUID::parse("0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B");
    const auto lower = UUID::parse("0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b");
    const auto mixed = UUID::parse("0f8E2a4C-1b3D-4e5F-8a9B-0c1D2e3F4a5B");
    ASSERT_TRUE(upper && lower && mixed);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(*upper, *mixed);
    // The first and last bytes pin the order: the text's leading pair of digits is byte 0 and its
    // final pair is byte 15.
    EXPECT_EQ(upper->bytes()[0], 0x0F);
    EXPECT_EQ(upper->bytes()[15], 0x5B);
    EXPECT_EQ(lower->uuidString(), "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B");
}

TEST(UUID, RejectsEverythingButThe36CharacterForm) {
    // The rows with a moved hyphen, a space, a sign, a G or a NUL are 36 characters long, so a
    // length check alone would let them through.
    const std::string rejected[] = {
        "",
        "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5",      // 35 characters
        "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B0",    // 37 characters
        "{0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B}",   // braces
        "urn:uuid:0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B",
        "0F8E2A4C1B3D4E5F8A9B0C1D2E3F4A5B",         // no hyphens
        "0F8E2A4C-1B3D4-E5F-8A9B-0C1D2E3F4A5B",     // hyphen moved
        "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5G",     // not a hex digit
        " 0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5",     // leading space
        "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5 ",     // trailing space
        "+F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B",     // sign
        std::string("0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5\0", 36),
    };
    for (const auto& text : rejected) EXPECT_FALSE(UUID::parse(text)) << text;
}

TEST(UUID, RandomIsVersion4AndRoundTripsThroughItsText) {
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        const auto uuid = UUID::random();
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        // The top two bits must be 10, which puts this byte between 0x80 and 0xBF; the version
        // test puts byte 6 between 0x40 and 0x4F.
        EXPECT_EQ(uuid.bytes()[8] >> 6, 2);
        const auto text = uuid.uuidString();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(UUID::parse(text), uuid);
        seen.insert(uuid);
    }
    // With 122 random bits in each value, a repeat among 64 points to a broken generator.
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
