// Texts as the desktop draws them, through the real drawing library and fonts: every script of a
// snapshot, colour emoji (as masks in the tinted modes), paragraphs in the direction of their first strong
// letter, Hebrew in Noto Sans Hebrew, words broken without a hyphen.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "WidgetGallery.hpp"
#include "support/PictureComparison.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"

using namespace toolkit;
using testsupport::decodePNG;
using testsupport::Picture;

namespace {

constexpr double scale = 4;  // pixels per point of the pictures examined

std::unique_ptr<WidgetDrawing> openDrawing() {
    auto drawing = loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
    drawing->useResources(galleryResources());
    return drawing;
}

// The laid-out text showing `string`; fails the test when there is none.
const LayoutNode* textNode(const LayoutNode& node, const std::string& string) {
    if (const auto* text = node.view->as<node::Text>(); text && text->string == string) return &node;
    for (const auto& child : node.children) {
        if (const LayoutNode* found = textNode(child, string)) return found;
    }
    return nullptr;
}

int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

// Pixels of `picture` inside `frame` (points) for which `test` holds.
template <class Test>
int countInside(const Picture& picture, const Rect& frame, Test test) {
    int count = 0;
    for (int y = static_cast<int>(frame.y * scale); y < static_cast<int>((frame.y + frame.height) * scale); ++y) {
        for (int x = static_cast<int>(frame.x * scale); x < static_cast<int>((frame.x + frame.width) * scale); ++x) {
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && test(picture.at(x, y), x, y)) ++count;
        }
    }
    return count;
}

// A pixel of saturated colour: channels far apart (text in ink or grey never is).
bool colourful(std::uint32_t p) {
    const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
    return std::max({r, g, b}) - std::min({r, g, b}) > 90;
}

// Ink of dark text on the light surface.
bool ink(std::uint32_t p) { return channel(p, 8) < 140; }

// The laid-out texts that were cut short.
void cutTexts(const LayoutNode& node, std::vector<const LayoutNode*>& out) {
    if (node.view->is<node::Text>() && node.lines && node.lines->truncated) out.push_back(&node);
    for (const auto& child : node.children) cutTexts(child, out);
}

// The runs of columns (pixels, left to right) that hold ink within `band` (points): a letter, or a dot.
std::vector<std::pair<int, int>> inkRuns(const Picture& picture, const Rect& band) {
    std::vector<std::pair<int, int>> runs;
    for (int x = static_cast<int>(band.x * scale); x < static_cast<int>((band.x + band.width) * scale); ++x) {
        const bool inked = countInside(picture, {x / scale, band.y, 1 / scale, band.height}, [](std::uint32_t p, int, int) { return ink(p); }) > 0;
        if (!inked) continue;
        if (!runs.empty() && runs.back().second == x - 1) {
            runs.back().second = x;
        } else {
            runs.push_back({x, x});
        }
    }
    return runs;
}

}  // namespace

// Emoji keep their colours in full colour; the tinted modes draw them as masks in the text's colour, as
// they draw the bundle's images, so they show without a saturated pixel.
TEST(WidgetTexts, EmojiAreDrawnInColourInFullColourAndAsMasksInTheTintedModes) {
    auto drawing = openDrawing();
    struct Case {
        ColorScheme scheme;
        WidgetRenderingMode mode;
        bool inColour;
    };
    const Case cases[] = {
        {ColorScheme::light, WidgetRenderingMode::fullColor, true}, {ColorScheme::dark, WidgetRenderingMode::fullColor, true},
        {ColorScheme::light, WidgetRenderingMode::accented, false}, {ColorScheme::dark, WidgetRenderingMode::accented, false},
        {ColorScheme::light, WidgetRenderingMode::vibrant, false},  {ColorScheme::dark, WidgetRenderingMode::vibrant, false},
    };
    for (const auto& c : cases) {
        for (WidgetFamily family : {WidgetFamily::systemMedium, WidgetFamily::systemSmall}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.scheme)) + " " + std::to_string(static_cast<int>(c.mode)) + " " +
                         std::to_string(static_cast<int>(family)));
            const GalleryPicture picture = nowWidgetPicture("now-every-script.json", family, {}, c.scheme, c.mode);
            const auto layout = drawing->layout(picture.view, picture.environment);
            const Picture png = decodePNG(drawing->renderPNG(layout, picture.environment, scale));
            for (const char* string : {"🎉 Plan Maya's birthday 🎂", "Then 🎉 with the family"}) {
                const LayoutNode* text = textNode(layout.content, string);
                if (family == WidgetFamily::systemMedium && std::string(string).rfind("Then", 0) == 0) continue;  // no next line
                ASSERT_NE(text, nullptr) << string;
                // An emoji is about a square of the font's size: at 10-11 points and 4 pixels a point, hundreds of
                // coloured pixels; a missing-glyph box is drawn in the text's own (ink) colour.
                const int coloured = countInside(png, text->frame, [](std::uint32_t p, int, int) { return colourful(p); });
                if (c.inColour) {
                    EXPECT_GT(coloured, 200) << string;
                } else {
                    EXPECT_EQ(coloured, 0) << string;
                    // ... and it is drawn: the first emoji's square (the first letters of the text) stands out
                    // from the material beside the text.
                    const int material = channel(png.at(static_cast<int>((text->frame.x - 2) * scale), static_cast<int>((text->frame.y + 2) * scale)), 8);
                    const Rect first{text->frame.x, text->frame.y, text->frame.height * 0.8, text->frame.height};
                    EXPECT_GT(countInside(png, first, [&](std::uint32_t p, int, int) { return std::abs(channel(p, 8) - material) > 80; }), 100)
                        << string;
                }
            }
        }
    }
}

// A paragraph takes its direction from its first strong letter: a Hebrew title, in a left-to-right
// layout, starts at the right edge of its frame and so does its continuation line; the frame itself
// keeps the layout's leading place, beside the annotation under it.
TEST(WidgetTexts, AHebrewTitleAndItsContinuationLinesStartAtTheRightEdge) {
    auto drawing = openDrawing();
    // The Hebrew row first: the small layout sets the first row's title on up to two lines.
    const GalleryPicture picture = nowWidgetPicture("now-every-script.json", WidgetFamily::systemSmall, {1, 0, 2, 3});
    const auto layout = drawing->layout(picture.view, picture.environment);
    const LayoutNode* title = textNode(layout.content, "לקנות חלב, לחם וביצים לשבת");
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->lines);
    ASSERT_EQ(title->lines->count, 2) << "the title wraps, so how its lines are aligned shows";
    const Picture png = decodePNG(drawing->renderPNG(layout, picture.environment, scale));

    const double lineHeight = title->frame.height / 2;
    for (int line = 0; line < 2; ++line) {
        // The middle of the line, clear of the other line's ascenders and descenders.
        const Rect band{title->frame.x, title->frame.y + (line + 0.3) * lineHeight, title->frame.width, lineHeight * 0.45};
        int leftmost = png.width;
        int rightmost = -1;
        countInside(png, band, [&](std::uint32_t p, int x, int) {
            if (ink(p)) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
            return false;
        });
        ASSERT_GE(rightmost, 0) << "line " << line << " has ink";
        EXPECT_LE(title->frame.x + title->frame.width - (rightmost + 1) / scale, 1.5) << "line " << line << " starts at the right edge";
        if (line == 1) {
            EXPECT_GT(leftmost / scale - title->frame.x, title->frame.width * 0.2) << "the shorter continuation line ends short of the left edge";
        }
    }
    const LayoutNode* annotation = textNode(layout.content, "Fri");
    ASSERT_NE(annotation, nullptr);
    EXPECT_NEAR(annotation->frame.x, title->frame.x, 1e-6) << "the frames keep the layout's leading edge";
}

TEST(WidgetTexts, ALongWordBrokenAcrossLinesGetsNoHyphen) {
    auto drawing = openDrawing();
    const std::string word = "Donaudampfschifffahrtsgesellschaftskapitänsmütze";
    // A title alone, so that the SVG's glyphs are the word's: Cairo's SVG writes one <use> per glyph drawn.
    const View view = VStack(HorizontalAlignment::leading, 0, {Text(Verbatim(word)).font(Font::subheadline.weight(Font::Weight::semibold))})
                          .frame(Frame::fill(Alignment::topLeading));
    EnvironmentValues environment;
    environment.widgetFamily = WidgetFamily::systemSmall;
    const auto layout = drawing->layout(std::make_shared<const ResolvedView>(resolve(view, environment)), environment);
    const LayoutNode* text = textNode(layout.content, word);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->lines);
    ASSERT_GE(text->lines->count, 2) << "the word is broken across lines";
    EXPECT_FALSE(text->lines->truncated);

    const std::string svg = drawing->renderSVG(layout, environment);
    const std::string_view use = "<use xlink:href=\"#glyph";
    std::ptrdiff_t glyphs = 0;
    for (auto at = svg.find(use); at != std::string::npos; at = svg.find(use, at + use.size())) ++glyphs;
    const auto letters = std::count_if(word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    EXPECT_EQ(glyphs, letters) << "one glyph per letter, and none for a hyphen";
}

// A title cut after a word ends in the ellipsis straight after that word ("closes for…"), with no space
// kept before it; a title cut inside a word ends there. The long-titles example cuts both ways.
TEST(WidgetTexts, ACutTextKeepsNoSpaceBeforeItsEllipsis) {
    auto drawing = openDrawing();
    bool cutAfterAWord = false;
    for (WidgetFamily family : {WidgetFamily::systemMedium, WidgetFamily::systemSmall}) {
        const GalleryPicture picture = nowWidgetPicture("now-every-kind.json", family);
        const auto layout = drawing->layout(picture.view, picture.environment);
        const Picture png = decodePNG(drawing->renderPNG(layout, picture.environment, scale));
        std::vector<const LayoutNode*> cut;
        cutTexts(layout.content, cut);
        ASSERT_GE(cut.size(), 2u);
        for (const LayoutNode* text : cut) {
            const std::string& string = text->view->as<node::Text>()->string;
            cutAfterAWord = cutAfterAWord || string.rfind("Renew the parking permit before the office closes for ", 0) == 0;
            // The last line, from above the dots of the ellipsis to the baseline.
            const double lineHeight = text->frame.height / text->lines->count;
            const Rect band{text->frame.x, text->frame.y + text->frame.height - lineHeight * 0.55, text->frame.width + 2, lineHeight * 0.3};
            const auto runs = inkRuns(png, band);
            ASSERT_GE(runs.size(), 4u) << string;
            // From the right: three dots, then the last letter shown.
            const auto& letter = runs[runs.size() - 4];
            const auto& firstDot = runs[runs.size() - 3];
            const auto& secondDot = runs[runs.size() - 2];
            const int beforeTheEllipsis = firstDot.first - letter.second;
            const int betweenDots = secondDot.first - firstDot.second;
            EXPECT_LE(beforeTheEllipsis, betweenDots * 1.5) << "\"" << string << "\": no space before the ellipsis";
        }
    }
    EXPECT_TRUE(cutAfterAWord) << "the example has a title cut after a word";
}

// Hebrew and Arabic are set in Noto Sans, the family of the system face, not in the DejaVu Sans that
// fontconfig would otherwise pick, which is wider and heavier beside Inter.
TEST(WidgetTexts, HebrewAndArabicAreSetInNotoSans) {
    auto drawing = openDrawing();
    const auto widthOf = [&](const std::string& text, const Font& font) {
        const View view = VStack(HorizontalAlignment::leading, 0, {Text(Verbatim(text)).font(font)}).frame(Frame::fill(Alignment::topLeading));
        EnvironmentValues environment;
        environment.widgetFamily = WidgetFamily::systemMedium;
        const auto layout = drawing->layout(std::make_shared<const ResolvedView>(resolve(view, environment)), environment);
        const LayoutNode* node = textNode(layout.content, text);
        return node ? node->frame.width : -1.0;
    };
    struct Case {
        const char* text;
        const char* face;
    };
    for (const Case c : {Case{"לקנות חלב וביצים", "Noto Sans Hebrew"}, Case{"مرحبا بالعالم", "Noto Sans Arabic"}}) {
        const double system = widthOf(c.text, Font::subheadline);
        EXPECT_DOUBLE_EQ(system, widthOf(c.text, Font::custom(c.face, 11))) << c.text;
        EXPECT_LT(system, widthOf(c.text, Font::custom("DejaVu Sans", 11))) << c.text;
    }
}

// Which way a paragraph runs comes from its first strong letter, whatever comes before it (digits,
// punctuation, emoji) and whatever follows, in a left-to-right layout as in a right-to-left one.
TEST(WidgetTexts, AParagraphRunsTheWayItsFirstStrongLetterReads) {
    auto drawing = openDrawing();
    struct Case {
        const char* text;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"לקנות חלב", true},         {"مرحبا بالعالم", true}, {"Send invoice", false},   {"18:00", false},
        {"12 ביצים", true},          {"🎉 יום הולדת", true},  {"Acme לקוח חדש", false}, {"לקוח Acme חדש", true},
        {"(1) مرحبا", true},         {"", false},              {"買い物", false},
    };
    for (const char* locale : {"en", "he"}) {
        for (const auto& c : cases) {
            const View view = VStack(HorizontalAlignment::leading, 0, {Text(Verbatim(c.text)).lineLimit(2)}).frame(Frame::fill(Alignment::topLeading));
            EnvironmentValues environment;
            environment.widgetFamily = WidgetFamily::systemMedium;
            environment.locale = locale;
            const auto layout = drawing->layout(std::make_shared<const ResolvedView>(resolve(view, environment)), environment);
            const LayoutNode* text = textNode(layout.content, c.text);
            ASSERT_NE(text, nullptr) << c.text;
            ASSERT_TRUE(text->lines);
            EXPECT_EQ(text->lines->rightToLeft, c.rightToLeft) << locale << ": \"" << c.text << "\"";
        }
    }
}
