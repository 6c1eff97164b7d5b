#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SampleWidgets.hpp"
#include "support/PictureComparison.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"

using namespace toolkit;

namespace {

// Loads the library on the first call and keeps it for the rest of the process. The resources are
// set inside the initializer, so no caller gets the drawing before its folder has been given to
// it.
WidgetDrawing& drawing() {
    static std::unique_ptr<WidgetDrawing> shared = [] {
        auto d = loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
        d->useResources(sampleResourcesDirectory());
        return d;
    }();
    return *shared;
}

EnvironmentValues environment(WidgetFamily family, WidgetRenderingMode mode = WidgetRenderingMode::fullColor) {
    EnvironmentValues values;
    values.widgetFamily = family;
    values.widgetRenderingMode = mode;
    return values;
}

// The environment is needed twice: resolve evaluates composite views in it, and the layout takes
// it again.
WidgetLayout layOut(const View& view, const EnvironmentValues& env) {
    return drawing().layout(std::make_shared<const ResolvedView>(resolve(view, env)), env);
}

using testsupport::Picture;
using testsupport::readFile;

Picture decode(const std::string& png) { return testsupport::decodePNG(png); }

// Pixels whose channels differ by more than 24 of 255 in any channel.
std::size_t differingPixels(const Picture& a, const Picture& b) { return testsupport::differingPixels(a, b, 24); }

}  // namespace

// The samples look as their reference images do, within a small budget of differing pixels (0.5 %),
// so that a different FreeType or anti-aliasing does not fail the test while a moved or recoloured
// element does. scripts/update-reference-images.sh redraws the references when the look is meant to
// change.
TEST(Drawing, SamplesMatchTheirReferenceImages) {
    for (const auto& sample : sampleWidgets()) {
        const WidgetLayout layout = layOut(sample.view, sample.environment);
        const Picture drawn = decode(drawing().renderPNG(layout, sample.environment, 1));
        const std::string referencePath = std::string(TOOLKIT_REFERENCE_IMAGES) + "/" + sample.name + ".png";
        const Picture reference = decode(readFile(referencePath));
        // Checked before the sizes, so that a missing reference is reported as such, with the way
        // to make one, and not as a difference in width.
        ASSERT_FALSE(reference.pixels.empty()) << "no reference image " << referencePath
                                               << "; draw it with scripts/update-reference-images.sh";
        // The sizes are asserted, not merely expected, because comparing pixel by pixel makes
        // sense only for pictures of equal size.
        ASSERT_EQ(drawn.width, reference.width) << sample.name;
        ASSERT_EQ(drawn.height, reference.height) << sample.name;
        // Dividing by 200 gives the 0.5 %: a picture of 364 x 170 has 61880 pixels, of which 309
        // may differ.
        EXPECT_LE(differingPixels(drawn, reference), drawn.pixels.size() / 200) << sample.name;
    }
}

TEST(Drawing, TextOfAnyLengthOrScriptDrawsWithoutCrashing) {
    // Each text strains a different step: nothing to shape, emoji joined into one glyph,
    // right-to-left and mixed directions, stacked combining marks, bytes that are not UTF-8, hard
    // line breaks, a word of 20,000 letters with no place to break, and control characters alone.
    const std::vector<std::string> texts = {
        "",
        "Zażółć gęślą jaźń",
        "🎙️ Nagraj 👩‍👩‍👧‍👦 🇵🇱",
        "שלום עולם, מה שלומך היום?",
        "مرحبا بالعالم، كيف حالك اليوم؟",
        "Mixed עברית and English ועוד",
        "e\xCC\x81\xCC\x81\xCC\x81 combining marks",
        std::string("invalid \xff\xfe utf-8 \xc3"),
        "line one\nline two\nline three",
        std::string(20'000, 'W'),
        "\t\r\v\f",
    };
    for (const auto& text : texts) {
        for (std::optional<int> limit : {std::optional<int>(1), std::optional<int>(2), std::optional<int>()}) {
            const View view = VStack(HorizontalAlignment::leading, 4,
                                     {Text(Verbatim(text)).font(Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title))).lineLimit(limit).minimumScaleFactor(0.5),
                                      Text(Verbatim(text)).font(Font::footnote).lineLimit(limit).privacySensitive()})
                                  .frame(Frame::fill(Alignment::topLeading));
            EnvironmentValues env = environment(WidgetFamily::systemSmall);
            // An empty optional is not equal to 2, so redaction is on only in the two-line pass.
            // There it covers the second text, the one marked as private.
            env.redactPrivacySensitive = limit == 2;
            const WidgetLayout layout = layOut(view, env);
            // The content is the flexible frame, its first child the stack, and the children of
            // that stack are the two texts.
            for (const auto& node : layout.content.children.at(0).children) {
                EXPECT_TRUE(std::isfinite(node.frame.width) && std::isfinite(node.frame.height));
                if (limit == 1) {
                    // The small widget leaves 170 - 2 * 16 = 138 points for content; the extra
                    // half point allows for rounding in real font metrics.
                    EXPECT_LE(node.frame.width, 138.5) << "a one-line text never widens the widget";
                }
            }
            EXPECT_GT(drawing().renderPNG(layout, env, 2).size(), 100u);
            EXPECT_NE(drawing().renderSVG(layout, env).find("<svg"), std::string::npos);
        }
    }
}

TEST(Drawing, FacesAndGlyphsComeFromTheBundleAndTheHost) {
    // Lays the text out without drawing it. The stack takes its only child at its natural width as
    // long as that fits the medium widget, so the child's frame gives the width of the text in
    // that font.
    auto widthOf = [](const Font& font) {
        const WidgetLayout layout = layOut(HStack({Text(Verbatim("Just say it")).font(font)}), environment(WidgetFamily::systemMedium));
        return layout.content.children.at(0).frame.width;
    };
    // The serif face of the bundle is narrower than the system face it would otherwise fall back to.
    const double serif = widthOf(Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title)));
    const double fallback = widthOf(Font::custom("NoSuchFace-Regular", 24));
    // If the bundled face were not found, both widths would come from the fallback and be about
    // the same, so the 15 % margin shows that the lookup worked.
    EXPECT_LT(serif, fallback * 0.85);
    EXPECT_DOUBLE_EQ(widthOf(Font::custom("Instrument Serif Regular", 24)), serif) << "found by its full name too";

    // Glyph boxes follow the font size; an unknown symbol or an unsafe image name takes its box and draws nothing.
    struct Case {
        View image;
        double size;
    };
    const std::vector<Case> cases = {
        {Image(SystemName("mic.fill")).font(Font::system(19, Font::Weight::semibold)), 19},
        {Image("sample.plus").font(Font::system(14)), 14},
        {Image(SystemName("no.such.symbol")).font(Font::system(16)), 16},
        {Image("../../../../etc/passwd").font(Font::system(16)), 16},
    };
    for (const auto& c : cases) {
        const EnvironmentValues env = environment(WidgetFamily::systemSmall);
        const WidgetLayout layout = layOut(HStack({c.image}), env);
        const LayoutNode* node = &layout.content;
        while (!node->children.empty()) node = &node->children.front();
        EXPECT_DOUBLE_EQ(node->frame.width, c.size);
        EXPECT_DOUBLE_EQ(node->frame.height, c.size);
        // A picture must come out even when the image cannot be found, since a missing glyph may
        // not stop the rest of the widget from being drawn.
        EXPECT_FALSE(drawing().renderPNG(layout, env, 1).empty());
    }
}

TEST(Drawing, RingsLieInsideTheirBorderAndDiscsFillTheirFrame) {
    StrokeStyle ring;
    ring.lineWidth = 2;
    // The clear background matters: with nothing painted behind the shapes, an alpha of 0 means
    // that no shape touched the pixel. With a spacing of 0 the disc begins exactly where the
    // ring's frame ends.
    const View view = HStack(VerticalAlignment::center, 0,
                             {Circle().strokeBorder(Color::black, ring).frame(18, 18), Circle().fill(Color::black).frame(18, 18)})
                          .frame(Frame::fill(Alignment::topLeading))
                          .containerBackground(Color::clear);
    const EnvironmentValues env = environment(WidgetFamily::systemSmall);
    const Picture image = decode(drawing().renderPNG(layOut(view, env), env, 2));
    // At scale 2 the ring's frame is pixels 32...67 from the widget's top-left corner (margins 16).
    const int top = 32;
    // A stroke centred on the outline would spill 1 point, or 2 pixels, over the edge and show up
    // here.
    EXPECT_EQ(Picture::alpha(image.at(top + 18, top - 1)), 0) << "nothing above the ring's frame";
    EXPECT_GT(Picture::alpha(image.at(top + 18, top + 1)), 200) << "the stroke begins at the border";
    // The stroke fills rows 32 to 35, so row 37 is already inside the ring.
    EXPECT_EQ(Picture::alpha(image.at(top + 18, top + 5)), 0) << "and is 2 points (4 pixels) wide";
    EXPECT_EQ(Picture::alpha(image.at(top + 18, top + 18)), 0) << "a ring is not filled";
    EXPECT_EQ(Picture::alpha(image.at(top + 36 + 18, top + 18)), 255) << "a disc is";
    EXPECT_EQ(Picture::alpha(image.at(top + 36 + 18, top - 1)), 0);
}

TEST(Drawing, ResourcesFolderWithoutFontsIsReported) {
    // An instance of its own and not the one from drawing(), since this test points it at a folder
    // that does not exist.
    auto other = loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
    EXPECT_FALSE(other->useResources("/nonexistent/folder"));
    // A failed load comes back as a value that tests false and carries its reason, so the message
    // can be checked without catching an exception.
    const auto missing = loadDrawing("/nonexistent/libtoolkit_draw.so");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.reason().find("cannot load the drawing library /nonexistent/libtoolkit_draw.so"), std::string::npos);
}

TEST(Drawing, RenderingModesRecolourAndRedactionHidesOnlyPrivateTexts) {
    // An accent disc beside a plain one on a white background.
    const View view = HStack(VerticalAlignment::center, 10,
                             {Circle().fill(Color(0.9, 0.35, 0.05)).frame(40, 40).widgetAccentable(), Circle().fill(Color(0.9, 0.35, 0.05)).frame(40, 40)})
                          .frame(Frame::fill(Alignment::topLeading))
                          .containerBackground(Color::white);
    struct Case {
        ColorScheme scheme;
        WidgetRenderingMode mode;
        bool accentBlue;      // the accent disc takes the tint
        bool plainGrey;       // the plain disc is a label level (no hue)
        bool backgroundDark;  // the white background became a dark material
    };
    const std::vector<Case> cases = {
        {ColorScheme::light, WidgetRenderingMode::fullColor, false, false, false},
        {ColorScheme::light, WidgetRenderingMode::accented, true, true, false},
        {ColorScheme::light, WidgetRenderingMode::vibrant, false, true, false},
        {ColorScheme::dark, WidgetRenderingMode::accented, true, true, true},
        {ColorScheme::dark, WidgetRenderingMode::vibrant, false, true, true},
    };
    auto channels = [](std::uint32_t p) { return std::array<int, 3>{int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)}; };
    for (const auto& c : cases) {
        EnvironmentValues env = environment(WidgetFamily::systemSmall, c.mode);
        env.colorScheme = c.scheme;
        const Picture image = decode(drawing().renderPNG(layOut(view, env), env, 1));
        const auto accent = channels(image.at(16 + 20, 16 + 20));
        const auto plain = channels(image.at(16 + 50 + 20, 16 + 20));
        const auto background = channels(image.at(150, 150));
        const std::string name = std::to_string(static_cast<int>(c.scheme)) + " " + std::to_string(static_cast<int>(c.mode));
        EXPECT_EQ(accent[2] > accent[0] + 40, c.accentBlue) << name;
        EXPECT_EQ(std::abs(plain[0] - plain[2]) < 8, c.plainGrey) << name;
        EXPECT_EQ(background[0] < 100, c.backgroundDark) << name;
    }

    // Redaction changes the private text and nothing else.
    auto draw = [](bool sensitive, bool redact) {
        EnvironmentValues env = environment(WidgetFamily::systemSmall);
        env.redactPrivacySensitive = redact;
        const View text = VStack(HorizontalAlignment::leading, 4, {Text(Verbatim("Buy milk")).privacySensitive(sensitive), Text(Verbatim("Today"))})
                              .frame(Frame::fill(Alignment::topLeading));
        return decode(drawing().renderPNG(layOut(text, env), env, 1));
    };
    EXPECT_EQ(draw(false, true).pixels, draw(false, false).pixels) << "a text that is not private is never redacted";
    const Picture shown = draw(true, false);
    const Picture redacted = draw(true, true);
    EXPECT_GT(differingPixels(shown, redacted), 50u);
    for (int y = 40; y < 170; ++y) {
        for (int x = 0; x < 170; ++x) ASSERT_EQ(shown.at(x, y), redacted.at(x, y)) << "the line below is untouched at " << x << "," << y;
    }
}

// System symbols are glyphs of a variable font whose weight follows the view's font: at one size, a
// bold glyph lays down more ink than a regular one, a filled glyph more than its outline, and every
// glyph draws in the foreground colour within its box.
TEST(Drawing, SymbolStrokesFollowTheFontWeightAndFill) {
    // Size, scale and view are the same in every call, so two results differ only through the
    // symbol or its weight. The background is clear, which allows the sum to run over the whole
    // picture and still count nothing but the glyph.
    const auto inkOf = [](const char* symbol, Font::Weight weight) {
        const View view = HStack({Image(SystemName(symbol)).font(Font::system(40, weight))})
                              .frame(Frame::fill(Alignment::topLeading))
                              .containerBackground(Color::clear);
        const EnvironmentValues env = environment(WidgetFamily::systemSmall);
        const Picture image = decode(drawing().renderPNG(layOut(view, env), env, 2));
        double ink = 0;  // in whole pixels: the sum of the glyph's coverage
        // A pixel half covered at the glyph's edge adds about 0.5, so small changes in stroke
        // width count even where no whole pixel is gained.
        for (std::uint32_t p : image.pixels) ink += Picture::alpha(p) / 255.0;
        return ink;
    };
    const double regular = inkOf("plus", Font::Weight::regular);
    const double bold = inkOf("plus", Font::Weight::bold);
    const double semibold = inkOf("plus", Font::Weight::semibold);
    EXPECT_GT(regular, 100) << "the glyph is drawn";
    // The factors ask for a clear gain at each step. A font that ignored the weight would give
    // equal amounts of ink and fail both checks.
    EXPECT_GT(semibold, regular * 1.15);
    EXPECT_GT(bold, semibold * 1.05);
    EXPECT_GT(inkOf("mic.fill", Font::Weight::regular), inkOf("mic", Font::Weight::regular) * 1.1) << "\".fill\" fills the glyph";
    // Exactly zero is a fair demand here, because a sum of alphas is 0 only if every pixel stayed
    // clear.
    EXPECT_EQ(inkOf("no.such.symbol", Font::Weight::bold), 0) << "an unknown symbol draws nothing";
}

// At one pixel a point a small shape's frame is moved to whole pixels (its size kept): a 10-point square
// laid out 3.4 points down is drawn on 10 whole rows, with no half-covered pixel. At 2 pixels a point it
// is drawn where it was laid out.
TEST(Drawing, SmallShapesKeepToWholePixelsAtScaleOne) {
    const View view = VStack(HorizontalAlignment::leading, 0,
                             {Rectangle().fill(Color::clear).frame(10, 3.4), Rectangle().fill(Color::black).frame(10, 10)})
                          .frame(Frame::fill(Alignment::topLeading))
                          .containerBackground(Color::clear);
    const EnvironmentValues env = environment(WidgetFamily::systemSmall);
    const WidgetLayout layout = layOut(view, env);
    const Picture one = decode(drawing().renderPNG(layout, env, 1));
    int partial = 0;
    int rows = 0;
    for (int y = 0; y < one.height; ++y) {
        partial += Picture::alpha(one.at(20, y)) > 0 && Picture::alpha(one.at(20, y)) < 255;
        rows += Picture::alpha(one.at(20, y)) == 255;
    }
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(Picture::alpha(one.at(20, 19)), 255) << "19.4 moved to row 19";
    const Picture two = decode(drawing().renderPNG(layout, env, 2));
    const int edge = Picture::alpha(two.at(40, 38));
    EXPECT_GT(edge, 0) << "at scale 2 the edge at 38.8 pixels stays where it was laid out";
    EXPECT_LT(edge, 255);
}

// At one pixel a point glyphs stand at their exact, fractional places: the stems of "l l l l …" are
// evenly spaced, where glyphs put on whole pixels would step by 5, 6, 6, 5 … pixels.
TEST(Drawing, GlyphsStandAtFractionalPlacesAtScaleOne) {
    const View view = VStack(HorizontalAlignment::leading, 0, {Text(Verbatim("l l l l l l l l l l l l l l")).font(Font::system(11))})
                          .frame(Frame::fill(Alignment::topLeading))
                          .containerBackground(Color::clear);
    const EnvironmentValues env = environment(WidgetFamily::systemSmall);
    const WidgetLayout layout = layOut(view, env);
    const Picture image = decode(drawing().renderPNG(layout, env, 1));
    // Each stem's middle, from the ink of each column along a row through the stems.
    const LayoutNode* text = &layout.content;
    while (!text->children.empty()) text = &text->children.front();
    const int row = static_cast<int>(text->frame.y + text->frame.height / 2);
    std::vector<double> middles;
    double weight = 0, moment = 0;
    for (int x = 0; x < image.width; ++x) {
        const double a = Picture::alpha(image.at(x, row)) / 255.0;
        if (a > 0) {
            weight += a;
            moment += a * x;
        } else if (weight > 0) {
            middles.push_back(moment / weight);
            weight = moment = 0;
        }
    }
    ASSERT_EQ(middles.size(), 14u);
    double least = 1e9, most = 0;
    for (std::size_t i = 1; i < middles.size(); ++i) {
        least = std::min(least, middles[i] - middles[i - 1]);
        most = std::max(most, middles[i] - middles[i - 1]);
    }
    EXPECT_LT(most - least, 0.25) << "stems " << least << " to " << most << " pixels apart";
}

// In a right-to-left layout a symbol that shows a direction is drawn mirrored ("chevron.forward" points
// left); one that does not is drawn as it is.
TEST(Drawing, SymbolsThatShowADirectionAreMirroredRightToLeft) {
    const auto draw = [](const char* symbol, const char* locale) {
        const View view = HStack({Image(SystemName(symbol)).font(Font::system(40))}).containerBackground(Color::clear);
        EnvironmentValues env = environment(WidgetFamily::systemSmall);
        env.locale = locale;
        return decode(drawing().renderPNG(layOut(view, env), env, 2));
    };
    // The glyph box is centred in the widget: 40 points at 65 (130 pixels at scale 2) either way. Along its
    // middle row the chevron's ink lies only about its point.
    const auto inkMiddle = [](const Picture& image) {
        double weight = 0, moment = 0;
        for (int x = 130; x < 210; ++x) {
            const double a = Picture::alpha(image.at(x, 170)) / 255.0;
            weight += a;
            moment += a * x;
        }
        return weight > 0 ? moment / weight : 0.0;
    };
    EXPECT_GT(inkMiddle(draw("chevron.forward", "en")), 175) << "points right";
    EXPECT_LT(inkMiddle(draw("chevron.forward", "he")), 165) << "points left";
    EXPECT_LT(inkMiddle(draw("chevron.backward", "en")), 165);
    EXPECT_GT(inkMiddle(draw("chevron.backward", "ar")), 175);
    EXPECT_EQ(draw("square.and.pencil", "he").pixels, draw("square.and.pencil", "en").pixels);
}

// A text far wider than the widget (a frame of 6,000 points) is drawn as far as the widget shows it, at
// one pixel a point as at two.
TEST(Drawing, ATextWiderThanTheWidgetIsDrawnWhereItShows) {
    const View view = VStack(HorizontalAlignment::leading, 0, {Text(Verbatim(std::string(1500, 'W'))).lineLimit(1).frame(6000, 20)})
                          .frame(Frame::fill(Alignment::topLeading))
                          .containerBackground(Color::clear);
    const EnvironmentValues env = environment(WidgetFamily::systemSmall);
    const WidgetLayout layout = layOut(view, env);
    for (double scale : {1.0, 2.0}) {
        const Picture image = decode(drawing().renderPNG(layout, env, scale));
        int inked = 0;
        for (std::uint32_t p : image.pixels) inked += Picture::alpha(p) > 128;
        EXPECT_GT(inked, 100 * scale * scale) << "scale " << scale;
    }
}
