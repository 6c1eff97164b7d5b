// The widgets on a scale-1 output, through the real drawing library: small shapes keep to whole pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "WidgetGallery.hpp"
#include "support/PictureComparison.hpp"
#include "toolkit/Drawing.hpp"

using namespace toolkit;
using testsupport::decodePNG;
using testsupport::Picture;

namespace {

const LayoutNode* imageNode(const LayoutNode& node, const std::string& name) {
    if (const auto* image = node.view->as<node::Image>(); image && image->name == name) return &node;
    for (const auto& child : node.children) {
        if (const LayoutNode* found = imageNode(child, name)) return found;
    }
    return nullptr;
}

int green(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xff); }

}  // namespace

// The Now widget's plus (14 points, stroked 2.8 on a 24-unit grid: 1.63 pixels at scale 1) is drawn with
// arms of whole pixels: across an arm every pixel is the glyph's colour or the disc's, none between.
TEST(WidgetPixelGrid, ThePlusArmsAreWholePixelsAtScaleOne) {
    auto drawing = loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
    ASSERT_TRUE(drawing->useResources(galleryResources()));
    const GalleryPicture picture = nowWidgetPicture("now-typical.json", WidgetFamily::systemMedium);
    const auto layout = drawing->layout(picture.view, picture.environment);
    const LayoutNode* plus = imageNode(layout.content, "nesk.add");
    ASSERT_NE(plus, nullptr);
    const Picture png = decodePNG(drawing->renderPNG(layout, picture.environment, 1));

    // Light, full colour: the glyph is the palette's accent (green 89) on its accentFill disc (green 230).
    const double glyph = 89, disc = 230;
    const auto coverage = [&](int x, int y) { return (disc - green(png.at(x, y))) / (disc - glyph); };
    const int left = static_cast<int>(plus->frame.x) - 1, right = static_cast<int>(plus->frame.x + plus->frame.width) + 1;
    const int top = static_cast<int>(plus->frame.y) - 1, bottom = static_cast<int>(plus->frame.y + plus->frame.height) + 1;
    // Across the vertical arm, a quarter of the way down (clear of the horizontal arm and the round cap),
    // and across the horizontal arm, a quarter of the way in.
    const int row = static_cast<int>(plus->frame.y + plus->frame.height * 0.3);
    const int column = static_cast<int>(plus->frame.x + plus->frame.width * 0.3);
    struct Line {
        const char* what;
        int from, to;
        bool across;  // along x
    };
    for (const Line line : {Line{"vertical arm", left, right, true}, Line{"horizontal arm", top, bottom, false}}) {
        int whole = 0;
        for (int at = line.from; at <= line.to; ++at) {
            const double c = line.across ? coverage(at, row) : coverage(column, at);
            EXPECT_TRUE(c < 0.1 || c > 0.9) << line.what << ": pixel " << at << " is " << c * 100 << " % glyph";
            whole += c > 0.9;
        }
        EXPECT_EQ(whole, 2) << line.what << ": the arm is two whole pixels wide";
    }
}
