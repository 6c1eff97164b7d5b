#include "snapshot/NowSnapshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fuzzer's seed corpus doubles as a regression set: valid-* files decode and survive the writer
// encoding, broken-* files are rejected.
TEST(NowSnapshotFixtures, ValidOnesRoundTripAndBrokenOnesFail) {
    int valid = 0, broken = 0;
    for (const auto& entry : fs::directory_iterator(NESK_SNAPSHOT_FIXTURES)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const auto decoded = nesk::NowSnapshot::decodeJSON(bytes);
        if (name.starts_with("valid-")) {
            ++valid;
            ASSERT_TRUE(decoded) << name;
            const auto again = nesk::NowSnapshot::decodeJSON(decoded->encodeJSON());
            ASSERT_TRUE(again) << name;
            EXPECT_EQ(*again, *decoded) << name;
        } else if (name.starts_with("broken-")) {
            ++broken;
            EXPECT_FALSE(decoded) << name;
        }
    }
    EXPECT_GT(valid, 0);
    EXPECT_GT(broken, 0);
}

}  // namespace
