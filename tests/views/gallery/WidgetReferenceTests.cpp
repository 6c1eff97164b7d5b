#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "WidgetGallery.hpp"
#include "support/PictureComparison.hpp"
#include "toolkit/Drawing.hpp"

namespace {

using testsupport::decodePNG;
using testsupport::Picture;
using testsupport::readFile;

// Pixels that differ by more than 32 of 255 in some channel: anti-aliasing and hinting stay below it, a
// moved, recoloured or missing element does not.
std::size_t differingPixels(const Picture& a, const Picture& b) { return testsupport::differingPixels(a, b, 32); }

}  // namespace

// Registering the bundle's font files (FcConfigAppFontAddFile) leaves fontconfig allocations behind that
// the drawing library's teardown does not reach; its own drawing tests show the same. Leak checking
// skips allocations made inside fontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Every widget looks as its reference image does (tests/fixtures/reference/widgets/<name>.png, scale 1),
// within 0.5 % of differing pixels. scripts/update-reference-images.sh redraws them when the look is
// meant to change.
TEST(WidgetPictures, MatchTheirReferenceImages) {
    const std::filesystem::path references = NESK_WIDGET_REFERENCE_IMAGES;
    auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY);
    ASSERT_TRUE(drawing->useResources(galleryResources()));
    std::set<std::string> drawn;
    for (const auto& picture : widgetGallery()) {
        drawn.insert(picture.name + ".png");
        const auto layout = drawing->layout(picture.view, picture.environment);
        const Picture mine = decodePNG(drawing->renderPNG(layout, picture.environment, 1));
        const Picture reference = decodePNG(readFile(references / (picture.name + ".png")));
        ASSERT_FALSE(reference.pixels.empty()) << "no reference image for " << picture.name
                                             << "; draw it with scripts/update-reference-images.sh";
        ASSERT_EQ(mine.width, reference.width) << picture.name;
        ASSERT_EQ(mine.height, reference.height) << picture.name;
        EXPECT_LE(differingPixels(mine, reference), mine.pixels.size() / 200) << picture.name;
    }
    for (const auto& file : std::filesystem::directory_iterator(references)) {
        EXPECT_TRUE(drawn.count(file.path().filename().string())) << file.path() << " is drawn by no widget any more";
    }
}
