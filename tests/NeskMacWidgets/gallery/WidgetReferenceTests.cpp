#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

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
#include "toolkit/archive/Archive.hpp"

namespace {

using testsupport::decodePNG;
using testsupport::Picture;
using testsupport::readFile;

// Pixels that differ by more than 32 of 255 in some channel: anti-aliasing and hinting stay below it, a
// moved, recoloured or missing element does not.
std::size_t differingPixels(const Picture& a, const Picture& b) { return testsupport::differingPixels(a, b, 32); }

// Every laid-out text, image and shape, in tree order.
void drawnElements(const toolkit::LayoutNode& node, std::vector<const toolkit::LayoutNode*>& out) {
    if (node.view->is<toolkit::node::Text>() || node.view->is<toolkit::node::Image>() || node.view->is<toolkit::node::Shape>())
        out.push_back(&node);
    for (const auto& child : node.children) drawnElements(child, out);
}

// Where the mean colour inside one element's frame differs from the reference's by more than 12 of 255
// in some channel, a description of it; a recoloured annotation or ring shows here even when it covers
// too few pixels to count in the whole picture.
std::vector<std::string> recolouredElements(const toolkit::WidgetLayout& layout, const Picture& mine, const Picture& reference) {
    std::vector<const toolkit::LayoutNode*> elements;
    if (layout.containerBackground) drawnElements(*layout.containerBackground, elements);
    drawnElements(layout.content, elements);
    std::vector<std::string> found;
    for (const auto* element : elements) {
        const auto& f = element->frame;
        const int x0 = static_cast<int>(std::floor(f.x)), y0 = static_cast<int>(std::floor(f.y));
        const int x1 = static_cast<int>(std::ceil(f.x + f.width)), y1 = static_cast<int>(std::ceil(f.y + f.height));
        const auto a = testsupport::meanColor(mine, x0, y0, x1, y1);
        const auto b = testsupport::meanColor(reference, x0, y0, x1, y1);
        for (int c = 0; c < 4; ++c) {
            if (std::abs(a.channels[c] - b.channels[c]) > 12) {
                std::ostringstream what;
                what << toolkit::nodeTypeName(element->view->payload) << " at " << f.x << ", " << f.y;
                if (const auto* text = element->view->as<toolkit::node::Text>()) what << " \"" << text->string << "\"";
                found.push_back(what.str());
                break;
            }
        }
    }
    return found;
}

// The texts of a layout that were cut short.
void truncatedTexts(const toolkit::LayoutNode& node, std::vector<std::string>& out) {
    if (const auto* text = node.view->as<toolkit::node::Text>(); text && node.lines && node.lines->truncated) out.push_back(text->string);
    for (const auto& child : node.children) truncatedTexts(child, out);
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
    auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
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
        for (const auto& element : recolouredElements(layout, mine, reference)) ADD_FAILURE() << picture.name << ": " << element << " changed colour";
    }
    for (const auto& file : std::filesystem::directory_iterator(references)) {
        EXPECT_TRUE(drawn.count(file.path().filename().string())) << file.path() << " is drawn by no widget any more";
    }
}

// The design's English texts fit: a title or subtitle may shrink within its minimum scale factor but is
// never cut, in any widget, family, scheme or mode. Only the examples made of long snapshot texts cut
// (those are the snapshot's, cut as the design says).
TEST(WidgetPictures, NoEnglishTextIsCut) {
    auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
    ASSERT_TRUE(drawing->useResources(galleryResources()));
    for (const auto& picture : widgetGallery()) {
        if (picture.environment.locale != "en" || picture.name.find("every-") != std::string::npos) continue;
        const auto layout = drawing->layout(picture.view, picture.environment);
        std::vector<std::string> cut;
        truncatedTexts(layout.content, cut);
        for (const auto& text : cut) ADD_FAILURE() << picture.name << ": \"" << text << "\" is cut";
    }
}
