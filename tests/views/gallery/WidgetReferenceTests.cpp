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
#include "toolkit/Drawing.hpp"

namespace {

// A PNG decoded to ARGB32 pixels; empty when it cannot be read.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

Pixels decodePNG(const std::string& png) {
    struct Source {
        const std::string& bytes;
        std::size_t at = 0;
    } source{png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto* s = static_cast<Source*>(closure);
            if (s->bytes.size() - s->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, s->bytes.data() + s->at, length);
            s->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &source);
    Pixels pixels;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        pixels.width = cairo_image_surface_get_width(surface);
        pixels.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < pixels.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            pixels.argb.insert(pixels.argb.end(), row, row + pixels.width);
        }
    }
    cairo_surface_destroy(surface);
    return pixels;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Pixels that differ by more than 32 of 255 in some channel: anti-aliasing and hinting stay below it, a
// moved, recoloured or missing element does not.
std::size_t differingPixels(const Pixels& a, const Pixels& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((a.argb[i] >> shift) & 0xff) - static_cast<int>((b.argb[i] >> shift) & 0xff));
            if (d > 32) {
                ++count;
                break;
            }
        }
    }
    return count;
}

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
        const Pixels mine = decodePNG(drawing->renderPNG(layout, picture.environment, 1));
        const Pixels reference = decodePNG(readFile(references / (picture.name + ".png")));
        ASSERT_FALSE(reference.argb.empty()) << "no reference image for " << picture.name
                                             << "; draw it with scripts/update-reference-images.sh";
        ASSERT_EQ(mine.width, reference.width) << picture.name;
        ASSERT_EQ(mine.height, reference.height) << picture.name;
        EXPECT_LE(differingPixels(mine, reference), mine.argb.size() / 200) << picture.name;
    }
    for (const auto& file : std::filesystem::directory_iterator(references)) {
        EXPECT_TRUE(drawn.count(file.path().filename().string())) << file.path() << " is drawn by no widget any more";
    }
}
