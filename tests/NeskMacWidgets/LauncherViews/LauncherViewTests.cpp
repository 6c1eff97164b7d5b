/*
 * Lays out the small launcher tile and the medium two-card widget with a fake text measurer, then
 * checks what they draw, where it sits, which link a point opens and what accessibility reports.
 * Each test builds a LaidOutWidget from a view, an environment and, where long strings matter, a
 * Localizer from longTexts, and reads its flat drawing lists or its layout tree. Colours are
 * checked in drawing order: expectedLook picks the styles for an action and mode, and expectLook
 * compares them while moving an index on to the next launcher. Drawn values point into the
 * widget's layout, so the widget has to outlive them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LaidOutWidget.hpp"
#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/TalkGradient.hpp"
#include "NeskWidgets/LauncherWidgetView.hpp"
#include "NeskWidgets/MediumWidgetView.hpp"
#include "toolkit/accessibility/AccessibilityTree.hpp"
#include "toolkit/accessibility/HitTest.hpp"
#include "toolkit/metrics/Typography.hpp"

using namespace toolkit;
using nesk::LaunchAction;
using nesk::LauncherPalette;

namespace {

// The colour tests cross these with the modes below, which gives 2 * 3 = 6 environments for each
// view they lay out.
const ColorScheme schemes[] = {ColorScheme::light, ColorScheme::dark};
const WidgetRenderingMode modes[] = {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented, WidgetRenderingMode::vibrant};

// The look of one launcher (the tile, or one medium card) as the design's colour table gives it.
struct Look {
    // expectedLook fills these by position and all four have the same type, so reordering them
    // compiles and silently swaps the expectations.
    ShapeStyle glyph, disc, title, subtitle;
};

// The mode is decided first: outside full colour the action and the scheme change nothing. In full
// colour, talk has fixed whites in both schemes, because it lies on the gradient, and only add
// takes its colours from the light or dark palette.
Look expectedLook(LaunchAction action, bool fullColor, bool dark) {
    const LauncherPalette palette{dark};
    if (!fullColor) return {Color::primary, Color::white.opacity(0.16), Color::primary, Color::secondary};
    if (action == LaunchAction::talk) return {Color::white, Color::white.opacity(0.22), Color::white, Color::white.opacity(0.85)};
    return {palette.accent(), palette.accentFill(), palette.ink(), palette.inkSecondary()};
}

// Glyph, disc, title and subtitle of the launchers drawn in `drawn`, in order, starting at `from`.
void expectLook(const std::vector<Drawn>& drawn, std::size_t& from, LaunchAction action, const Look& look) {
    const bool talk = action == LaunchAction::talk;
    // Moves from up to the next drawing of the wanted kind and leaves it one past the match.
    // Drawings of other kinds on the way are skipped without a failure, so a caller that wants no
    // extras has to check the count itself. The reference returned points into drawn, which must
    // not change meanwhile.
    auto next = [&](Drawn::What what) -> const Drawn& {
        while (from < drawn.size() && drawn[from].what != what) ++from;
        // Throwing ends the test here; a mere expectation would go on to read past the end of the
        // list.
        if (from == drawn.size()) throw std::runtime_error("missing drawing");
        return drawn[from++];
    };
    // The glyph is looked for before its disc because the disc follows it in the content list.
    // Asking for the disc first would step over the glyph, and the next search for an image would
    // land on another launcher or run out.
    const Drawn& glyph = next(Drawn::What::image);
    EXPECT_EQ(glyph.name, talk ? "mic.fill" : "nesk.add");
    EXPECT_EQ(glyph.style, look.glyph);
    // Glyph and disc both belong to the accent group, which the system tints separately in the
    // accented mode. The flag is expected in all modes, as the view sets it whatever the mode.
    EXPECT_TRUE(glyph.node->style.accentable);
    const Drawn& disc = next(Drawn::What::fill);
    EXPECT_EQ(disc.shape, node::Shape::Kind::circle);
    EXPECT_EQ(disc.style, look.disc);
    EXPECT_TRUE(disc.node->style.accentable);
    const Drawn& title = next(Drawn::What::text);
    EXPECT_EQ(title.name, talk ? "Just say it" : "Add");
    EXPECT_EQ(title.style, look.title);
    const Drawn& subtitle = next(Drawn::What::text);
    EXPECT_EQ(subtitle.name, talk ? "Listening right away" : "Opens the panel, keyboard ready");
    EXPECT_EQ(subtitle.style, look.subtitle);
}

// Far edges of a frame. A disc at 16 with a width of 44 ends at 60.
double maxX(const Rect& r) { return r.x + r.width; }
double maxY(const Rect& r) { return r.y + r.height; }

// A string table that makes some texts far too long for their line.
Localizer longTexts(std::vector<std::string> keys) {
    // The lambda owns the keys, since the returned Localizer is called during layout, after this
    // function's parameter is gone.
    return [keys = std::move(keys)](std::string_view key) {
        for (const auto& k : keys) {
            if (key == k) return std::string(key) + " and then a great deal more text than any card could ever hold";
        }
        // An unlisted key is its own text, so an empty list gives the plain English strings and a
        // case lengthens just the texts it names.
        return std::string(key);
    };
}

}  // namespace

TEST(LauncherWidget, TileColoursBackgroundAndFontsByActionModeAndScheme) {
    for (LaunchAction action : {LaunchAction::add, LaunchAction::talk}) {
        for (ColorScheme scheme : schemes) {
            for (WidgetRenderingMode mode : modes) {
                const bool dark = scheme == ColorScheme::dark;
                const bool fullColor = mode == WidgetRenderingMode::fullColor;
                // expectLook is shared by many combinations, so its failures need this trace to
                // tell which action, scheme and mode they came from.
                SCOPED_TRACE(testing::Message() << nesk::rawValue(action) << ", dark " << dark << ", mode " << static_cast<int>(mode));
                const LaidOutWidget widget(nesk::LauncherWidgetView(action), environment(WidgetFamily::systemSmall, scheme, mode));

                // A fresh index for each widget; expectLook leaves it after the subtitle, at 4
                // when the tile draws only its four things.
                std::size_t from = 0;
                expectLook(widget.content, from, action, expectedLook(action, fullColor, dark));
                // expectLook skips drawings it did not ask for, so this count is what catches an
                // extra one. The container background is collected in a list of its own and does
                // not add to it.
                EXPECT_EQ(widget.content.size(), 4u) << "glyph, disc, title and subtitle only";

                ASSERT_EQ(widget.background.size(), 1u);
                // Talk gets the gradient in full colour only. In the accented and vibrant modes it
                // falls back to the plain surface that add has throughout.
                const bool gradient = fullColor && action == LaunchAction::talk;
                EXPECT_EQ(widget.background[0].style, gradient ? ShapeStyle(nesk::talkGradient()) : ShapeStyle(nesk::widgetSurface(dark)));
                // The background covers the whole 170 by 170 widget, without the 16 margin that
                // the content keeps.
                EXPECT_EQ(widget.background[0].frame, (Rect{0, 0, 170, 170}));

                // Taken by value because all() returns a temporary vector, and a reference to its
                // element would dangle. The copied node pointer stays good, as it points into the
                // widget's layout.
                const auto glyph = widget.all(Drawn::What::image)[0];
                EXPECT_EQ(glyph.node->style.font, Font::system(19, Font::Weight::semibold));
                const auto texts = widget.all(Drawn::What::text);
                EXPECT_EQ(texts[0].node->style.font, Font::custom("InstrumentSerif-Regular", 30, relativeTo(TextStyle::title)));
                EXPECT_EQ(texts[0].node->style.minimumScaleFactor, 0.7);
                EXPECT_EQ(texts[1].node->style.font, Font::footnote);
                EXPECT_EQ(texts[1].node->style.minimumScaleFactor, 0.85);
                for (const auto& t : texts) EXPECT_EQ(t.node->style.lineLimit, 1);
            }
        }
    }
}

TEST(LauncherWidget, IconAtTheTopTextsAtTheBottomOneButtonOpeningTheActionFromAnywhere) {
    for (LaunchAction action : {LaunchAction::add, LaunchAction::talk}) {
        const std::string url = action == LaunchAction::add ? "nesk://add?from=widget" : "nesk://talk?from=widget";
        const LaidOutWidget widget(nesk::LauncherWidgetView(action),
                                   environment(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor));
        // The first fill is the icon's disc: the tile's container background is not in the content
        // list.
        const Rect disc = widget.all(Drawn::What::fill)[0].frame;
        EXPECT_EQ(disc, (Rect{16, 16, 44, 44})) << "the disc fills the icon's frame in the top leading corner";
        const auto texts = widget.all(Drawn::What::text);
        EXPECT_DOUBLE_EQ(texts[0].frame.x, 16);
        // 154 is the widget's height less the bottom margin, 170 - 16.
        EXPECT_DOUBLE_EQ(maxY(texts[1].frame), 154) << "the subtitle ends the column";
        EXPECT_DOUBLE_EQ(texts[1].frame.y, maxY(texts[0].frame)) << "the subtitle sits right under the title";

        // The points cover the margin near two opposite corners, the centre, the disc (16 to 60
        // both ways) and the lower text area. The margin points matter most: a link only as large
        // as the content would miss {1, 1} and {169, 169}.
        for (Point p : {Point{1, 1}, Point{85, 85}, Point{30, 30}, Point{169, 169}, Point{100, 150}}) {
            EXPECT_EQ(hitTest(widget.layout, p), url) << nesk::rawValue(action) << " at " << p.x << "," << p.y;
        }

        // The button carries a label of its own, so a screen reader does not read the title and
        // subtitle as further elements.
        const auto elements = accessibilityElements(widget.layout);
        ASSERT_EQ(elements.size(), 1u) << "one element; the icon and the texts are hidden";
        EXPECT_EQ(elements[0].label, action == LaunchAction::add ? "Add to Nesk" : "Talk to Nesk");
        EXPECT_TRUE(elements[0].traits.contains(AccessibilityTraits::isButton));
    }
}

TEST(LauncherWidget, LongTextsShrinkThenTruncateOnOneLine) {
    // The tile is 138 wide: at the fake's metrics no long title fits even at 70 %.
    for (LaunchAction action : {LaunchAction::add, LaunchAction::talk}) {
        // Both actions' strings are listed, so the same table works for either turn of the loop;
        // keys the tile does not show have no effect.
        const LaidOutWidget widget(nesk::LauncherWidgetView(action),
                                   environment(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor),
                                   longTexts({"Add", "Just say it", "Opens the panel, keyboard ready", "Listening right away"}));
        const auto texts = widget.all(Drawn::What::text);
        ASSERT_EQ(texts.size(), 2u);
        // In drawing order, title then subtitle; these are the minimum scale factors the colour
        // test above expects on the same two texts.
        const double factors[] = {0.7, 0.85};
        // Full sizes, not shrunk ones. The title's frame must be 30 * 1.2 = 36 high although its
        // letters are drawn at 30 * 0.7 = 21, which keeps the column from moving when a text
        // shrinks.
        const double sizes[] = {30, Typography::pointSize(TextStyle::footnote)};
        for (int i = 0; i < 2; ++i) {
            // The measured text is optional on a node, so it is checked before the scale is read
            // through it.
            ASSERT_TRUE(texts[i].node->text);
            EXPECT_DOUBLE_EQ(texts[i].node->text->scale, factors[i]) << "shrunk to its minimum before it is cut";
            EXPECT_DOUBLE_EQ(texts[i].frame.height, sizes[i] * 1.2) << "one line, as high as its full-size line";
            // 154 is the trailing edge of the content, 16 + 138.
            EXPECT_LE(maxX(texts[i].frame), 154);
        }
    }
}

TEST(MediumLauncher, CardFillsGlyphsAndTextsByModeOverThePaletteBackground) {
    for (ColorScheme scheme : schemes) {
        for (WidgetRenderingMode mode : modes) {
            const bool dark = scheme == ColorScheme::dark;
            const bool fullColor = mode == WidgetRenderingMode::fullColor;
            SCOPED_TRACE(testing::Message() << "dark " << dark << ", mode " << static_cast<int>(mode));
            const LaidOutWidget widget(nesk::MediumWidgetView(), environment(WidgetFamily::systemMedium, scheme, mode));

            ASSERT_EQ(widget.background.size(), 1u);
            EXPECT_EQ(widget.background[0].style, ShapeStyle(LauncherPalette{dark}.background())) << "the same in every mode";

            // One index runs through both cards. If a card draws only its four things and its
            // fill, add takes 0 to 4 and talk starts at 5.
            std::size_t from = 0;
            for (LaunchAction action : {LaunchAction::add, LaunchAction::talk}) {
                expectLook(widget.content, from, action, expectedLook(action, fullColor, dark));
                // The card's own fill comes after its texts in drawing order, so the search starts
                // where expectLook stopped. It goes by the container-relative shape, which tells
                // the card from the circular disc.
                const auto fill = std::find_if(widget.content.begin() + static_cast<std::ptrdiff_t>(from), widget.content.end(),
                                               [](const Drawn& d) { return d.shape == node::Shape::Kind::containerRelative; });
                ASSERT_NE(fill, widget.content.end());
                const ShapeStyle expected = !fullColor                     ? ShapeStyle(Color::white.opacity(0.1))
                                            : action == LaunchAction::talk ? ShapeStyle(nesk::talkGradient())
                                                                           : ShapeStyle(nesk::widgetSurface(dark));
                EXPECT_EQ(fill->style, expected) << nesk::rawValue(action);
                // Steps past the fill, so that the talk card's search cannot find the add card's
                // drawings again.
                from = static_cast<std::size_t>(fill - widget.content.begin()) + 1;
            }
            // Wider than the fill check above: no glyph, disc or text may take the gradient either
            // once the system recolours the widget.
            if (!fullColor) {
                for (const auto& d : widget.content) EXPECT_NE(d.style, ShapeStyle(nesk::talkGradient()));
            }
            const auto texts = widget.all(Drawn::What::text);
            ASSERT_EQ(texts.size(), 4u);
            // Texts alternate title and subtitle, so 0 and 2 are the titles and i + 1 is the
            // subtitle of the same card.
            for (std::size_t i : {0u, 2u}) {
                EXPECT_EQ(texts[i].node->style.font, Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title)));
                EXPECT_EQ(texts[i].node->style.minimumScaleFactor, 0.7);
                EXPECT_EQ(texts[i + 1].node->style.font, Font::caption);
                EXPECT_EQ(texts[i + 1].node->style.minimumScaleFactor, 0.8);
            }
            for (const auto& glyph : widget.all(Drawn::What::image)) EXPECT_EQ(glyph.node->style.font, Font::system(16, Font::Weight::semibold));
        }
    }
}

TEST(MediumLauncher, CardsAreOfEqualWidthWhateverTheirTexts) {
    struct Case {
        const char* name;
        std::vector<std::string> longKeys;
    };
    // The uneven cases matter most: with one card's text far longer than the other's, a row that
    // shared its width by content would give the cards different widths.
    const std::vector<Case> cases = {
        {"English", {}},
        {"long add title", {"Add"}},
        {"long talk subtitle", {"Listening right away"}},
        {"everything long", {"Add", "Just say it", "Opens the panel, keyboard ready", "Listening right away"}},
    };
    for (const auto& c : cases) {
        const LaidOutWidget widget(nesk::MediumWidgetView(),
                                   environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor),
                                   longTexts(c.longKeys));
        // Each card is a Link node, so the links' frames are the cards' frames and also the areas
        // that can be pressed.
        const auto cards = widget.frames<node::Link>();
        ASSERT_EQ(cards.size(), 2u) << c.name;
        // (364 - 2 * 16 - 10) / 2 = 161 each, as tall as the content area, 10 apart.
        EXPECT_EQ(cards[0], (Rect{16, 16, 161, 138})) << c.name;
        // 187 is 16 + 161 + 10, and the card ends at 348, which leaves the 16 margin of the 364
        // wide widget.
        EXPECT_EQ(cards[1], (Rect{187, 16, 161, 138})) << c.name;
        // Each card's fill covers the whole card; its content lies 12 inside.
        for (const auto& d : widget.content) {
            if (d.shape == node::Shape::Kind::containerRelative) {
                EXPECT_TRUE(d.frame == cards[0] || d.frame == cards[1]) << c.name;
            }
        }
        // The add card's disc is the first fill because the card's own fill is drawn after its
        // content. It starts at 16 + 12 = 28 both ways.
        const auto discs = widget.all(Drawn::What::fill);
        EXPECT_EQ(discs[0].frame, (Rect{28, 28, 36, 36})) << c.name;
        for (const auto& t : widget.all(Drawn::What::text)) {
            // A text starting left of 187 belongs to the add card and must end by 177 - 12 = 165;
            // the others must end by 348 - 12 = 336.
            EXPECT_LE(maxX(t.frame), t.frame.x < 187 ? maxX(cards[0]) - 12 : maxX(cards[1]) - 12) << c.name << ": " << t.name;
            EXPECT_EQ(t.node->style.lineLimit, 1);
        }
    }
}

// The two cards' titles sit on one baseline, and their subtitles end on one line, whichever of their
// texts shrinks to fit (a shrunk text keeps the height of its full-size line).
TEST(MediumLauncher, CardTitlesShareOneBaselineWhicheverTextShrinks) {
    // The cases shrink a subtitle or a title in one card, then in both, so a column that took its
    // height from the shrunk text would put the two titles on different lines.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"Opens the panel, keyboard ready"},
        {"Listening right away"},
        {"Add"},
        {"Just say it", "Opens the panel, keyboard ready"},
        {"Add", "Just say it", "Opens the panel, keyboard ready", "Listening right away"},
    };
    for (const auto& longKeys : cases) {
        SCOPED_TRACE(testing::Message() << longKeys.size() << " long texts, the first " << (longKeys.empty() ? "-" : longKeys[0]));
        const LaidOutWidget widget(nesk::MediumWidgetView(),
                                   environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor),
                                   longTexts(longKeys));
        const auto texts = widget.all(Drawn::What::text);
        ASSERT_EQ(texts.size(), 4u);  // add title, add subtitle, talk title, talk subtitle
        // Both baselines are optional and are read through on the next line.
        ASSERT_TRUE(texts[0].node->firstBaseline && texts[2].node->firstBaseline);
        // The baseline is measured from the top of the text's own frame, so the frame's y is added
        // to compare the two cards.
        EXPECT_DOUBLE_EQ(texts[0].frame.y + *texts[0].node->firstBaseline, texts[2].frame.y + *texts[2].node->firstBaseline);
        // Both subtitles end 12 inside the cards' bottom edge (16 + 138 - 12).
        EXPECT_DOUBLE_EQ(maxY(texts[1].frame), 142);
        EXPECT_DOUBLE_EQ(maxY(texts[3].frame), 142);
    }
}

TEST(MediumLauncher, EachCardOpensItsLinkAndIsOneButtonTheGapOpensNothing) {
    const LaidOutWidget widget(nesk::MediumWidgetView(),
                               environment(WidgetFamily::systemMedium, ColorScheme::dark, WidgetRenderingMode::vibrant));
    // The links have to be the only targets: a URL for the whole widget would give the gap and the
    // margins something to open.
    EXPECT_FALSE(widget.layout.widgetURL);
    struct Case {
        const char* what;
        Point point;
        std::optional<std::string> opens;
    };
    // The cards span 16 to 177 and 187 to 348 across, and 16 to 154 down. {17, 153} and {347, 85}
    // lie one unit inside an edge, while 182 is the middle of the gap. An empty optional means
    // that the point opens nothing.
    const std::vector<Case> cases = {
        {"add card centre", {96, 85}, "nesk://add?from=widget"},
        {"add card's icon", {40, 40}, "nesk://add?from=widget"},
        {"add card's inset corner", {17, 153}, "nesk://add?from=widget"},
        {"talk card centre", {267, 85}, "nesk://talk?from=widget"},
        {"talk card's trailing edge", {347, 85}, "nesk://talk?from=widget"},
        {"gap between the cards", {182, 85}, std::nullopt},
        {"leading margin", {8, 85}, std::nullopt},
        {"top margin", {182, 4}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(hitTest(widget.layout, c.point), c.opens) << c.what;

    // The elements come in the cards' order, add before talk, which is the order the labels below
    // rely on.
    const auto elements = accessibilityElements(widget.layout);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].label, "Add to Nesk");
    EXPECT_EQ(elements[1].label, "Talk to Nesk");
    for (const auto& e : elements) EXPECT_TRUE(e.traits.contains(AccessibilityTraits::isButton));
}
