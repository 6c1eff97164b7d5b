/*
 * Checks the two promises of the pixel comparison: it refuses pictures it cannot compare, saying
 * why, and it counts a pixel only when a channel differs by more than the tolerance.
 */
#include "support/PictureComparison.hpp"

#include <gtest/gtest.h>

namespace {

testsupport::Picture blank(int width, int height) {
    // Opaque black, so a test can change one colour channel and leave alpha equal.
    return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0xff000000u)};
}

TEST(PictureComparison, OnlyPicturesOfOneSizeCompare) {
    const struct {
        testsupport::Picture a, b;
        const char* named;  // what the failure must say
    } cases[] = {
        {blank(340, 340), blank(364, 170), "340 x 340 and 364 x 170"},  // same number of pixels, another shape
        {blank(10, 10), blank(10, 11), "10 x 10 and 10 x 11"},
        {blank(10, 10), testsupport::Picture{}, "could not be decoded"},
        {testsupport::Picture{}, testsupport::Picture{}, "could not be decoded"},
    };
    for (const auto& c : cases) {
        try {
            testsupport::differingPixels(c.a, c.b, 0);
            // Reached only when nothing was thrown, which is the failure here.
            ADD_FAILURE() << "compared " << c.named;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

TEST(PictureComparison, CountsPixelsBeyondTheTolerance) {
    testsupport::Picture a = blank(4, 1), b = blank(4, 1);
    b.pixels[1] = 0xff000010u;  // 16 off in one channel
    b.pixels[3] = 0xff100000u;
    // Both changed pixels are off by 0x10, that is 16: equal to this tolerance, so not counted,
    // but beyond 15.
    EXPECT_EQ(testsupport::differingPixels(a, b, 16), 0u);
    EXPECT_EQ(testsupport::differingPixels(a, b, 15), 2u);
}

}  // namespace
