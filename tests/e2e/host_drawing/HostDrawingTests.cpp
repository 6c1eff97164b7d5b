// nesk-widget-host's render, tap, a11y and gallery commands, run as a person would run them against the
// Nesk extension with a published snapshot.

#include "ProcessRunner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/PictureComparison.hpp"

namespace {

namespace fs = std::filesystem;

class HostDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nesk-host-drawing-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        const auto published =
            e2e::runProcess({NESK_DEFAULTS, "write", "nesk.widget.now", "--data-file", EXAMPLES_DIR "/now-typical.json"});
        ASSERT_EQ(published.exitCode, 0) << published.err;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The host with its default limits; a sanitized build's extension carries the sanitizer's own memory.
    static e2e::ProcessResult host(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), NESK_WIDGET_HOST);
#ifdef NESK_SANITIZED_BUILD
        arguments.insert(arguments.begin() + 1, {"--memory-limit", "1024", "--timeout", "20000"});
#endif
        return e2e::runProcess(arguments);
    }

    // A widget drawn by `render` at scale 2 with the extra options given, and its laid-out tree.
    struct Drawn {
        testsupport::Picture picture;
        nlohmann::json layout;
    };
    Drawn render(const std::string& kind, std::vector<std::string> options) {
        const auto png = root_ / "drawn.png";
        std::vector<std::string> arguments{"render", kind, "--scale", "2", "-o", png.string(), "--layout-json"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto result = host(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return {testsupport::decodePNG(testsupport::readFile(png)), nlohmann::json::parse(result.out, nullptr, false)};
    }

    static std::string tap(const std::string& kind, const std::string& family, double x, double y) {
        const auto result = host({"tap", kind, "--family", family, std::to_string(x), std::to_string(y)});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    fs::path root_;
};

// Width and height of a PNG, from its header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(24, '\0');
    in.read(bytes.data(), 24);
    if (!in || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto be32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {be32(16), be32(20)};
}

// The first node of a laid-out tree (depth first) for which `test` holds; null when there is none.
const nlohmann::json* findNode(const nlohmann::json& node, const std::function<bool(const nlohmann::json&)>& test) {
    if (!node.is_object()) return nullptr;
    if (test(node)) return &node;
    if (const auto children = node.find("children"); children != node.end()) {
        for (const auto& child : *children) {
            if (const auto* found = findNode(child, test)) return found;
        }
    }
    return nullptr;
}

const nlohmann::json* textNode(const nlohmann::json& layout, const std::string& text) {
    return findNode(layout["content"], [&](const nlohmann::json& n) { return n.value("text", "") == text && n["type"] == "text"; });
}

// The glyph of the link that opens `destination`.
const nlohmann::json* linkGlyph(const nlohmann::json& layout, const std::string& destination) {
    const auto* link = findNode(layout["content"], [&](const nlohmann::json& n) { return n.value("destination", "") == destination; });
    return link ? findNode(*link, [](const nlohmann::json& n) { return n["type"] == "image"; }) : nullptr;
}

struct Rgb {
    int red, green, blue;
};

// The colour of the pixel at a point of the widget (points, at scale 2), unpremultiplied from an opaque pixel.
Rgb colourAt(const testsupport::Picture& picture, double x, double y) {
    const std::uint32_t p = picture.at(static_cast<int>(x * 2), static_cast<int>(y * 2));
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
}

// Contrast ratio of two colours by the relative luminance of accessibility guidelines.
double contrast(Rgb a, Rgb b) {
    const auto luminance = [](Rgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool neutral(Rgb c) { return std::abs(c.red - c.green) <= 2 && std::abs(c.green - c.blue) <= 2; }

constexpr const char* now = "com.brolt.nesk.widget.now";
constexpr const char* add = "com.brolt.nesk.widget.add";
constexpr const char* talk = "com.brolt.nesk.widget.talk";
constexpr const char* both = "com.brolt.nesk.widget.both";

}  // namespace

TEST_F(HostDrawing, RendersPNGAtItsScaleAndSVGInPoints) {
    const auto png = root_ / "now.png";
    auto result = host({"render", now, "--family", "medium", "--scheme", "dark", "--scale", "2", "-o", png.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pngSize(png), std::make_pair(728u, 340u));

    const auto svg = root_ / "talk.svg";
    result = host({"render", talk, "--mode", "vibrant", "-o", svg.string(), "--layout-json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream in(svg);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(result.out.find("\"frame\""), std::string::npos) << "the laid-out tree is printed with its frames";

    result = host({"render", now, "-o", (root_ / "now.gif").string()});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find(".png or .svg"), std::string::npos);
}

TEST_F(HostDrawing, TapsOpenTheDeepLinkUnderThem) {
    struct Case {
        const char* kind;
        const char* family;
        double x, y;
        const char* opens;
    };
    // Widget sizes: small 170 x 170, medium 364 x 170, content margins 16.
    const Case cases[] = {
        {now, "medium", 294, 32, "nesk://add?from=widget\n"},     // the add button
        {now, "medium", 332, 32, "nesk://talk?from=widget\n"},    // the talk button
        {now, "medium", 100, 90, "no URL would open\n"},          // a row: the Now widget has no widget URL
        {add, "small", 1, 1, "nesk://add?from=widget\n"},         // anywhere on a launcher tile, margins included
        {add, "small", 85, 150, "nesk://add?from=widget\n"},
        {talk, "small", 169, 169, "nesk://talk?from=widget\n"},
        {both, "medium", 90, 85, "nesk://add?from=widget\n"},     // the add card
        {both, "medium", 270, 85, "nesk://talk?from=widget\n"},   // the talk card
        {both, "medium", 182, 85, "no URL would open\n"},         // the gap between the cards
        {both, "medium", 4, 85, "no URL would open\n"},           // the margin
    };
    for (const auto& c : cases)
        EXPECT_EQ(tap(c.kind, c.family, c.x, c.y), c.opens) << c.kind << " at " << c.x << ", " << c.y;

    const auto outside = host({"tap", add, "200", "10"});
    EXPECT_NE(outside.exitCode, 0);
    EXPECT_NE(outside.err.find("outside"), std::string::npos);
}

TEST_F(HostDrawing, AccessibilityElementsInReadingOrder) {
    auto result = host({"a11y", now, "--family", "medium"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "1. \"Now\" [text]\n"
              "2. \"4\" [text]\n"
              "3. \"Add to Nesk\" [link] -> nesk://add?from=widget\n"
              "4. \"Talk to Nesk\" [link] -> nesk://talk?from=widget\n"
              "5. \"Send invoice to Acme, Oct 13\"\n"
              "6. \"Call mom about Sunday lunch, 18:00\"\n"
              "7. \"Pick up the parcel, Długa 12\"\n"
              "8. \"Q4 budget with Tom, Tom\"\n");

    result = host({"a11y", both, "--family", "medium", "--locale", "pl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each card is one element with the button trait; its icon and texts are not exposed.
    EXPECT_EQ(result.out, "1. \"Dodaj do Neska\" [button]\n"
                          "2. \"Mów do Neska\" [button]\n");
}

TEST_F(HostDrawing, RedactedWidgetsReadNoPrivateText) {
    // The row titles are private: hidden from sight and from assistive technology alike; the rest is read.
    auto result = host({"a11y", now, "--family", "medium", "--redacted"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "1. \"Now\" [text]\n"
              "2. \"4\" [text]\n"
              "3. \"Add to Nesk\" [link] -> nesk://add?from=widget\n"
              "4. \"Talk to Nesk\" [link] -> nesk://talk?from=widget\n"
              "5. \"Oct 13\"\n"
              "6. \"18:00\"\n"
              "7. \"Długa 12\"\n"
              "8. \"Tom\"\n");
    result = host({"a11y", now, "--family", "small", "--redacted"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("Send invoice to Acme"), std::string::npos) << result.out;

    // tap takes the same option; what a tap opens does not depend on it.
    result = host({"tap", now, "--family", "medium", "--redacted", "294", "32"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "nesk://add?from=widget\n");
}

TEST_F(HostDrawing, TextsReportTheirLinesAndWhetherTheyWereCut) {
    const auto result = host({"render", add, "-o", (root_ / "add.png").string(), "--layout-json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The subtitle fits the small tile at the desktop's footnote size: one line, not cut.
    const auto at = result.out.find("\"text\": \"Opens the panel, keyboard ready\"");
    ASSERT_NE(at, std::string::npos) << result.out;
    const auto node = result.out.substr(result.out.rfind('{', at), result.out.find('}', at) - result.out.rfind('{', at));
    EXPECT_NE(node.find("\"lines\": 1"), std::string::npos) << node;
    EXPECT_NE(node.find("\"truncated\": false"), std::string::npos) << node;
}

TEST_F(HostDrawing, AWidgetIsDrawnOnlyInItsFamilies) {
    const auto result = host({"render", add, "--family", "medium", "-o", (root_ / "add.png").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("does not support that family"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(root_ / "add.png"));
}

TEST_F(HostDrawing, AFailingExtensionIsDrawnAsThePlaceholderLook) {
    const auto png = root_ / "fallback.png";
    const auto result = host({"--extension", "/bin/false", "render", now, "-o", png.string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("placeholder look"), std::string::npos) << result.err;
    EXPECT_EQ(pngSize(png), std::make_pair(340u, 340u));
}

TEST_F(HostDrawing, GalleryDrawsEveryWidgetFamilySchemeAndModeWithAContactSheet) {
    const auto folder = root_ / "gallery";
    const auto result = host({"gallery", "-o", folder.string(), "--scale", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Now in two families, add, talk and both in one each: 5 x 2 schemes x 3 modes.
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder)) pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, 30u + 1u);
    EXPECT_EQ(pngSize(folder / "now-medium-dark-accented.png"), std::make_pair(364u, 170u));
    EXPECT_GT(pngSize(folder / "contact-sheet.png").first, 6 * 364u);
    EXPECT_FALSE(fs::exists(folder / "add-medium-light-full-color.png"));
}

// The tinted modes draw the widget on a neutral material of the scheme (light on a light desktop, dark
// on a dark one) with the scheme's label colours; the accented mode draws accent content (the buttons'
// glyphs) in the accent colour given, exactly, on discs it stands out from by at least 3:1; the vibrant
// mode is monochrome.
TEST_F(HostDrawing, TintedModesFollowTheSchemeAndDrawTheAccentExactly) {
    struct Case {
        const char* scheme;
        const char* mode;
        const char* accent;
        Rgb accentRgb;
    };
    const Case cases[] = {
        {"light", "accented", "#00BF00", {0x00, 0xBF, 0x00}}, {"dark", "accented", "#00BF00", {0x00, 0xBF, 0x00}},
        {"light", "accented", "#4D94FF", {0x4D, 0x94, 0xFF}}, {"dark", "accented", "#1A237E", {0x1A, 0x23, 0x7E}},
        {"light", "vibrant", "#00BF00", {}},                  {"dark", "vibrant", "#00BF00", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.mode + " " + c.accent);
        const bool light = std::string(c.scheme) == "light";
        const Drawn drawn = render(now, {"--family", "medium", "--scheme", c.scheme, "--mode", c.mode, "--accent", c.accent});
        ASSERT_FALSE(drawn.picture.pixels.empty());

        // The material, in the margin below the rows.
        const Rgb material = colourAt(drawn.picture, 182, 162);
        EXPECT_TRUE(neutral(material)) << material.red << "," << material.green << "," << material.blue;
        EXPECT_EQ(material.green > 200, light) << material.green;
        EXPECT_EQ(material.green < 60, !light) << material.green;

        // The title's strongest ink: dark on the light material, light on the dark one.
        const auto* title = textNode(drawn.layout, "Now");
        ASSERT_NE(title, nullptr);
        const auto& f = (*title)["frame"];
        int darkest = 255, lightest = 0;
        for (double y = f[1].get<double>(); y < f[1].get<double>() + f[3].get<double>(); y += 0.5) {
            for (double x = f[0].get<double>(); x < f[0].get<double>() + f[2].get<double>(); x += 0.5) {
                const Rgb p = colourAt(drawn.picture, x, y);
                darkest = std::min(darkest, p.green);
                lightest = std::max(lightest, p.green);
            }
        }
        if (light) {
            EXPECT_LT(darkest, 80) << "a dark title";
        } else {
            EXPECT_GT(lightest, 190) << "a light title";
        }

        for (const char* destination : {"nesk://add?from=widget", "nesk://talk?from=widget"}) {
            SCOPED_TRACE(destination);
            const auto* glyph = linkGlyph(drawn.layout, destination);
            ASSERT_NE(glyph, nullptr);
            const auto& g = (*glyph)["frame"];
            const double cx = g[0].get<double>() + g[2].get<double>() / 2;
            const double cy = g[1].get<double>() + g[3].get<double>() / 2;
            // The add glyph's arms cross at its centre; the microphone's body is solid just above it.
            const Rgb ink = colourAt(drawn.picture, cx, std::string(destination).find("talk") != std::string::npos ? cy - 2 : cy);
            // The disc, beside the glyph inside the 32-point frame.
            const Rgb disc = colourAt(drawn.picture, g[0].get<double>() - 5, cy);
            if (std::string(c.mode) == "accented") {
                EXPECT_NEAR(ink.red, c.accentRgb.red, 2);
                EXPECT_NEAR(ink.green, c.accentRgb.green, 2);
                EXPECT_NEAR(ink.blue, c.accentRgb.blue, 2);
                EXPECT_GE(contrast(ink, disc), 3.0) << "disc " << disc.red << "," << disc.green << "," << disc.blue;
            } else {
                EXPECT_TRUE(neutral(ink)) << ink.red << "," << ink.green << "," << ink.blue;
                EXPECT_TRUE(neutral(disc));
            }
        }
    }
}

// --locale he lays the widgets out right to left, as a Hebrew desktop would: the Now widget's buttons on
// the left, the talk button leftmost, the title and the rows' markers on the right; the add-and-talk
// widget's add card on the right; taps find the links where they are drawn.
TEST_F(HostDrawing, AHebrewLocaleMirrorsTheLayout) {
    const auto frameOf = [](const nlohmann::json* node) {
        EXPECT_NE(node, nullptr);
        return node ? std::array<double, 4>{(*node)["frame"][0], (*node)["frame"][1], (*node)["frame"][2], (*node)["frame"][3]}
                    : std::array<double, 4>{};
    };
    const auto linkFrame = [&](const nlohmann::json& layout, const char* destination) {
        return frameOf(findNode(layout["content"], [&](const nlohmann::json& n) { return n.value("destination", "") == destination; }));
    };
    struct Case {
        const char* locale;
        double addX, talkX;  // the buttons' 32-point frames (medium: 364 wide, margins 16, buttons 8 apart)
        double titleEdge;    // the title's leading edge
    };
    for (const Case c : {Case{"en", 276, 316, 16}, Case{"he", 56, 16, 348}}) {
        SCOPED_TRACE(c.locale);
        const Drawn drawn = render(now, {"--family", "medium", "--locale", c.locale});
        EXPECT_EQ(drawn.layout["layoutDirection"], std::string(c.locale) == "he" ? "rightToLeft" : "leftToRight");
        EXPECT_DOUBLE_EQ(linkFrame(drawn.layout, "nesk://add?from=widget")[0], c.addX);
        EXPECT_DOUBLE_EQ(linkFrame(drawn.layout, "nesk://talk?from=widget")[0], c.talkX);
        const auto* titleNode = textNode(drawn.layout, std::string(c.locale) == "he" ? "עכשיו" : "Now");
        ASSERT_NE(titleNode, nullptr);
        EXPECT_EQ((*titleNode)["paragraphDirection"], std::string(c.locale) == "he" ? "rightToLeft" : "leftToRight");
        const auto title = frameOf(titleNode);
        EXPECT_DOUBLE_EQ(std::string(c.locale) == "he" ? title[0] + title[2] : title[0], c.titleEdge);
        // Each row's marker, an 18-point ring, at the leading edge.
        const auto* marker = findNode(drawn.layout["content"], [](const nlohmann::json& n) {
            return n["type"] == "shape" && n["frame"][2] == 18.0;
        });
        EXPECT_DOUBLE_EQ(frameOf(marker)[0], std::string(c.locale) == "he" ? 330 : 16);
    }
    // The add card second from the left to right, first from the right.
    const Drawn cards = render(both, {"--family", "medium", "--locale", "he"});
    EXPECT_DOUBLE_EQ(linkFrame(cards.layout, "nesk://add?from=widget")[0], 187);
    EXPECT_DOUBLE_EQ(linkFrame(cards.layout, "nesk://talk?from=widget")[0], 16);
    const auto tapped = host({"tap", now, "--family", "medium", "--locale", "he", "32", "33"});
    EXPECT_EQ(tapped.out, "nesk://talk?from=widget\n") << tapped.err;
}

// A control kind draws as the desktop's controls strip shows the control: a 92 x 68 button, its image over
// its title, light or dark with the scheme; assistive technology finds one button named after it. A kind
// the extension does not offer is still refused.
TEST_F(HostDrawing, ControlsDrawAsTheControlsStripShowsThem) {
    for (const char* scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme);
        const bool light = std::string(scheme) == "light";
        const auto png = root_ / "control.png";
        const auto result = host({"render", "com.brolt.nesk.control.add", "--scheme", scheme, "--scale", "2", "-o", png.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(pngSize(png), std::make_pair(184u, 136u));
        const auto picture = testsupport::decodePNG(testsupport::readFile(png));
        const Rgb button = colourAt(picture, 46, 5);       // above the image
        const Rgb glyph = colourAt(picture, 46, 10 + 14);  // the plus's centre, in the 28-point image box 10 down
        EXPECT_EQ(button.green > 200, light) << button.green;
        EXPECT_EQ(button.green < 80, !light) << button.green;
        EXPECT_EQ(glyph.green < 60, light) << glyph.green;
        EXPECT_EQ(glyph.green > 200, !light) << glyph.green;
    }
    auto result = host({"a11y", "com.brolt.nesk.control.talk"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "1. \"Talk to Nesk\" [button]\n");
    result = host({"a11y", "com.brolt.nesk.control.talk", "--locale", "pl"});
    EXPECT_EQ(result.out, "1. \"Mów do Neska\" [button]\n");

    result = host({"render", "com.brolt.nesk.control.none", "-o", (root_ / "none.png").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("the extension refused the request"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(root_ / "none.png"));
}
