/*
 * Lays out the Now widget from made-up snapshots and checks what is drawn, where it sits, what
 * assistive technology reads and what a click opens. The first tests run a shared table of
 * fixtures, each pairing a snapshot with the texts expected in the regular and the small layout; a
 * text's role then gives its expected colour, font and line limit through the helper functions.
 * Later tests build their own snapshots to measure spacing, truncation and hit areas. Each layout
 * is made afresh, so the tests share only constant data and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LaidOutWidget.hpp"
#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/MetaColor.hpp"
#include "LauncherViews/TalkGradient.hpp"
#include "NowFixtures.hpp"
#include "toolkit/accessibility/AccessibilityTree.hpp"
#include "toolkit/accessibility/HitTest.hpp"
#include "toolkit/metrics/Typography.hpp"

using namespace toolkit;
using nesk::LauncherPalette;
using nesk::NowSnapshot;
using Kind = NowSnapshot::Kind;

namespace {

// What a shown text is, which decides its colour, font and line limit.
enum class Role { nowTitle, count, rowTitle, annotation, next, emptyState };

// One expected text. The kind defaults to none so that entries other than annotations can leave it
// out; expectedColour reads it for annotations alone.
struct Shown {
    std::string text;
    Role role;
    Kind kind = Kind::none;  // annotations: the row's kind
};

// One snapshot with both expected outcomes. The lists are compared with the laid-out texts element
// by element, so their order matters as much as their content.
struct NowFixture {
    const char* name;
    NowSnapshot snapshot;
    std::vector<Shown> regular;  // what the regular layout shows, top to bottom, leading to trailing
    std::vector<Shown> small;    // what the small layout shows
};

// Shown whenever the snapshot has no rows, even if its count is positive. It also serves as the
// key by which the empty-state test finds the text's frame.
const std::string empty = "Nothing for now. Enjoy it.";

// The overdue row comes first on purpose: the small layout shows just the first row, and only an
// overdue one gets the longer annotation wording.
std::vector<NowSnapshot::Row> threeRows() {
    return {nowRow(1, "Send invoice to Acme", Kind::overdue, "Oct 13"), nowRow(2, "Call mom", Kind::time, "18:00"),
            nowRow(3, "Pick up the parcel", Kind::place, "Długa 12")};
}

// Three rows more than the regular layout lists. The overdue row is fifth, so neither its text nor
// its thicker ring may appear, and the first row has no annotation to draw.
std::vector<NowSnapshot::Row> sevenRows() {
    return {nowRow(1, "Water the plants", Kind::none),           nowRow(2, "Stand-up", Kind::time, "09:30"),
            nowRow(3, "Birthday card", Kind::person, "Ana"),     nowRow(4, "Library books", Kind::place, "Koszyki"),
            nowRow(5, "Pay the bill", Kind::overdue, "Oct 14"), nowRow(6, "Train tickets", Kind::time, "Fri"),
            nowRow(7, "Back up", Kind::none)};
}

// Each fixture covers one rule about what is shown or left out. A new fixture is picked up by all
// tests that loop over this table, so it needs correct expectations for both layouts and rows that
// fit the ring checks too.
std::vector<NowFixture> nowFixtures() {
    const std::vector<Shown> threeRowsShown = {{"Send invoice to Acme", Role::rowTitle}, {"Oct 13", Role::annotation, Kind::overdue},
                                               {"Call mom", Role::rowTitle},             {"18:00", Role::annotation, Kind::time},
                                               {"Pick up the parcel", Role::rowTitle},   {"Długa 12", Role::annotation, Kind::place}};
    // The small layout turns an overdue row's meta "Oct 13" into "Overdue since Oct 13", while the
    // regular layout shows the meta as it is. Without a meta, no annotation is expected in either.
    const std::vector<Shown> firstOfThree = {{"Send invoice to Acme", Role::rowTitle},
                                             {"Overdue since Oct 13", Role::annotation, Kind::overdue}};
    // Takes head by value and appends to that copy, so the shared row lists stay unchanged and can
    // be reused. Calls nest: title, then first row, then the next line.
    auto with = [](std::vector<Shown> head, const std::vector<Shown>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The count shows only above zero: -2 and 0 give no count text, 3 gives "3" even with no rows.
    // The next line belongs to the small layout and needs at least one row, so "Then lunch" is
    // absent from every regular list and from the small list of the fixture without rows. With
    // seven rows the regular list stops after "Library books", the fourth.
    return {
        {"count 0, no rows", nowSnapshot(0, {}), {{"Now", Role::nowTitle}, {empty, Role::emptyState}},
         {{"Now", Role::nowTitle}, {empty, Role::emptyState}}},
        {"count 3, no rows, next hidden", nowSnapshot(3, {}, "Then lunch"),
         {{"Now", Role::nowTitle}, {"3", Role::count}, {empty, Role::emptyState}},
         {{"Now", Role::nowTitle}, {"3", Role::count}, {empty, Role::emptyState}}},
        {"negative count, three rows, next", nowSnapshot(-2, threeRows(), "Then lunch"),
         with({{"Now", Role::nowTitle}}, threeRowsShown),
         with(with({{"Now", Role::nowTitle}}, firstOfThree), {{"Then lunch", Role::next}})},
        {"count 7, three rows, no next", nowSnapshot(7, threeRows()), with({{"Now", Role::nowTitle}, {"7", Role::count}}, threeRowsShown),
         with({{"Now", Role::nowTitle}, {"7", Role::count}}, firstOfThree)},
        {"seven rows, count 7", nowSnapshot(7, sevenRows(), "Then lunch"),
         {{"Now", Role::nowTitle}, {"7", Role::count}, {"Water the plants", Role::rowTitle}, {"Stand-up", Role::rowTitle},
          {"09:30", Role::annotation, Kind::time}, {"Birthday card", Role::rowTitle}, {"Ana", Role::annotation, Kind::person},
          {"Library books", Role::rowTitle}, {"Koszyki", Role::annotation, Kind::place}},
         {{"Now", Role::nowTitle}, {"7", Role::count}, {"Water the plants", Role::rowTitle}, {"Then lunch", Role::next}}},
        {"overdue first row without meta", nowSnapshot(2, {nowRow(1, "Renew permit", Kind::overdue), nowRow(2, "Call Tom", Kind::person, "Tom")}),
         {{"Now", Role::nowTitle}, {"2", Role::count}, {"Renew permit", Role::rowTitle}, {"Call Tom", Role::rowTitle},
          {"Tom", Role::annotation, Kind::person}},
         {{"Now", Role::nowTitle}, {"2", Role::count}, {"Renew permit", Role::rowTitle}}},
        {"time and none first rows, next", nowSnapshot(1, {nowRow(1, "Dentist", Kind::time, "08:45")}, "Then gym"),
         {{"Now", Role::nowTitle}, {"1", Role::count}, {"Dentist", Role::rowTitle}, {"08:45", Role::annotation, Kind::time}},
         {{"Now", Role::nowTitle}, {"1", Role::count}, {"Dentist", Role::rowTitle}, {"08:45", Role::annotation, Kind::time},
          {"Then gym", Role::next}}},
        {"none row with meta", nowSnapshot(1, {nowRow(1, "Read", Kind::none, "later")}),
         {{"Now", Role::nowTitle}, {"1", Role::count}, {"Read", Role::rowTitle}, {"later", Role::annotation, Kind::none}},
         {{"Now", Role::nowTitle}, {"1", Role::count}, {"Read", Role::rowTitle}, {"later", Role::annotation, Kind::none}}},
    };
}

// Mirrors the widget's colour rules. The rendering mode is decided first, because outside full
// colour neither the scheme nor the row's kind has a say.
Color expectedColour(const Shown& shown, bool fullColor, bool dark) {
    const LauncherPalette palette{dark};
    const bool primary = shown.role == Role::nowTitle || shown.role == Role::rowTitle;
    // Titles map to primary and all other roles to secondary, so an overdue annotation in vibrant
    // mode is expected in secondary, not in red.
    if (!fullColor) return primary ? Color::primary : Color::secondary;
    switch (shown.role) {
        case Role::nowTitle:
        case Role::rowTitle: return palette.ink();
        case Role::count: return palette.inkTertiary();
        // The only role whose colour depends on the row: a time annotation and an overdue one
        // differ here although they share font and line limit.
        case Role::annotation: return nesk::metaColor(shown.kind, dark);
        case Role::next:
        case Role::emptyState: return palette.inkSecondary();
    }
    // Every role returns inside the switch; this return gives the function a value on the
    // remaining path, and a clear colour would stand out in a failed comparison.
    return Color::clear;
}

// The layouts differ in two roles. Small makes row titles semibold and steps annotations down from
// footnote to caption; the other roles keep one font in both.
Font expectedFont(Role role, bool small) {
    switch (role) {
        case Role::nowTitle: return Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title));
        case Role::count:
        case Role::emptyState: return Font::subheadline;
        case Role::rowTitle: return small ? Font::subheadline.weight(Font::Weight::semibold) : Font::subheadline;
        case Role::annotation: return (small ? Font::caption : Font::footnote).weight(Font::Weight::medium);
        case Role::next: return Font::caption;
    }
    return Font::body;
}

// An empty result means that no limit is set on the text at all, which is not the same as a limit
// of one. Small allows row titles a second line because its column is narrow.
std::optional<int> expectedLineLimit(Role role, bool small) {
    switch (role) {
        case Role::rowTitle: return small ? 2 : 1;
        case Role::annotation:
        case Role::next: return 1;
        default: return std::nullopt;
    }
}

// The large family is laid out as well, though the catalog offers this widget in small and medium
// only. The tests expect the regular layout for it, so any family other than small must take that
// branch.
const WidgetFamily families[] = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};
const ColorScheme schemes[] = {ColorScheme::light, ColorScheme::dark};
const WidgetRenderingMode modes[] = {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented, WidgetRenderingMode::vibrant};

// Every colour of the palette in both schemes, and overdueRed: none of them may show outside full colour.
std::vector<Color> paletteAndOverdueColours() {
    std::vector<Color> colours;
    // Both schemes are gathered, 16 colours in all, so that a dark colour leaking into a light
    // widget is caught as well as one from the matching scheme.
    for (bool dark : {false, true}) {
        const LauncherPalette p{dark};
        colours.insert(colours.end(), {p.background(), p.ink(), p.inkSecondary(), p.inkTertiary(), p.accent(), p.accentText(),
                                       p.accentFill(), nesk::overdueRed(dark)});
    }
    return colours;
}

// The first horizontal stack in the content: the header.
const LayoutNode* header(const LayoutNode& node) {
    // The node is tested before its children, so an outer horizontal stack wins over one nested in
    // it. The returned pointer refers into the layout passed in and must not outlive it.
    if (const auto* stack = node.view->as<node::Stack>(); stack && stack->axis == Axis::horizontal) return &node;
    // Depth first, in child order: the header is found before the rows because it precedes them in
    // the column. If a horizontal stack were placed above it, the geometry tests would measure
    // that one instead.
    for (const auto& child : node.children) {
        if (const LayoutNode* found = header(child)) return found;
    }
    return nullptr;
}

// The bottom edge, as y grows downwards from the top of the widget.
double maxY(const Rect& r) { return r.y + r.height; }
double maxX(const Rect& r) { return r.x + r.width; }

}  // namespace

// Runs 8 fixtures through 3 families, 2 schemes and 3 modes, 144 layouts in all. The inner checks
// therefore have to hold for every combination, with the differences folded into the expected
// helpers.
TEST(NowWidget, ShowsTheTextsOfEachSnapshotInTheirColoursFontsAndLineLimits) {
    for (const auto& fixture : nowFixtures()) {
        for (WidgetFamily family : families) {
            const bool small = family == WidgetFamily::systemSmall;
            for (ColorScheme scheme : schemes) {
                for (WidgetRenderingMode mode : modes) {
                    const bool dark = scheme == ColorScheme::dark;
                    const bool fullColor = mode == WidgetRenderingMode::fullColor;
                    // Names the combination in each failure message; inside four nested loops the
                    // failing line alone would not tell which layout was wrong.
                    SCOPED_TRACE(testing::Message() << fixture.name << ", family " << static_cast<int>(family) << ", dark " << dark
                                                    << ", mode " << static_cast<int>(mode));
                    const LaidOutWidget widget(nowWidget(fixture.snapshot), environment(family, scheme, mode));
                    const std::vector<Shown>& expected = small ? fixture.small : fixture.regular;

                    std::vector<std::string> expectedTexts;
                    for (const auto& shown : expected) expectedTexts.push_back(shown.text);
                    // Has to stop the test on a mismatch, because the loop below pairs drawn[i]
                    // with expected[i] and relies on equal number and order.
                    ASSERT_EQ(widget.texts(), expectedTexts);

                    const auto drawn = widget.all(Drawn::What::text);
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        const Shown& shown = expected[i];
                        const LayoutNode& node = *drawn[i].node;
                        EXPECT_EQ(drawn[i].style, ShapeStyle(expectedColour(shown, fullColor, dark))) << shown.text;
                        EXPECT_EQ(node.style.font, expectedFont(shown.role, small)) << shown.text;
                        EXPECT_EQ(node.style.lineLimit, expectedLineLimit(shown.role, small)) << shown.text;
                        // Checked in both directions: row titles must be marked as private, and
                        // the title, count, annotations, next line and empty state must not be.
                        EXPECT_EQ(node.style.privacySensitive, shown.role == Role::rowTitle) << shown.text;
                    }
#ifdef NESK_HAS_NOW_ENTRY_VIEW
                    // The widget surface behind both layouts in every rendering mode.
                    ASSERT_EQ(widget.background.size(), 1u);
                    EXPECT_EQ(widget.background[0].style, ShapeStyle(nesk::widgetSurface(dark)));
                    // The surface reaches from the origin to the full widget size, so it lies
                    // under the margins too. The extra parentheses keep the commas inside the
                    // braces from being read as separate macro arguments.
                    EXPECT_EQ(widget.background[0].frame, (Rect{0, 0, widget.layout.size.width, widget.layout.size.height}));
#endif
                    // Outside full colour nothing of the palette and no overdueRed; never the talk gradient.
                    for (const auto& d : widget.content) {
                        EXPECT_NE(d.style, ShapeStyle(nesk::talkGradient()));
                        // Placed after the gradient check on purpose: that one applies in every
                        // mode, whereas palette colours are legitimate in full colour and are
                        // skipped there.
                        if (fullColor) continue;
                        for (const Color& c : paletteAndOverdueColours()) EXPECT_NE(d.style, ShapeStyle(c)) << d.name;
                    }
                    EXPECT_FALSE(widget.layout.widgetURL) << "the Now widget declares no widget URL";
                }
            }
        }
    }
}

// Medium stands for the regular layout here. Texts are left to the previous test; this one looks
// at images, fills and strokes, each fetched by kind, so their relative order across kinds is not
// checked.
TEST(NowWidget, RegularLayoutDrawsButtonsAndOneRingPerListedRow) {
    // Takes the place of both disc colours outside full colour, so the two buttons then differ
    // only by their glyphs.
    const Color translucent = Color::white.opacity(0.16);
    for (const auto& fixture : nowFixtures()) {
        for (ColorScheme scheme : schemes) {
            for (WidgetRenderingMode mode : modes) {
                const bool dark = scheme == ColorScheme::dark;
                const bool fullColor = mode == WidgetRenderingMode::fullColor;
                const LauncherPalette palette{dark};
                SCOPED_TRACE(testing::Message() << fixture.name << ", dark " << dark << ", mode " << static_cast<int>(mode));
                const LaidOutWidget widget(nowWidget(fixture.snapshot),
                                           environment(WidgetFamily::systemMedium, scheme, mode));

                const auto glyphs = widget.all(Drawn::What::image);
                ASSERT_EQ(glyphs.size(), 2u);
                EXPECT_EQ(glyphs[0].name, "nesk.add");
                EXPECT_EQ(glyphs[1].name, "mic.fill");
                EXPECT_EQ(glyphs[0].style, ShapeStyle(fullColor ? palette.accent() : Color::primary));
                // The microphone is white because its disc is solid accent in full colour; the add
                // glyph is itself accent coloured and sits on the paler accentFill.
                EXPECT_EQ(glyphs[1].style, ShapeStyle(fullColor ? Color::white : Color::primary));
                for (const auto& glyph : glyphs) {
                    EXPECT_EQ(glyph.node->style.font, Font::system(14, Font::Weight::bold));
                    // Marked accentable in every mode, not just the accented one, so the view need
                    // not know the mode to set it. The discs follow the same rule.
                    EXPECT_TRUE(glyph.node->style.accentable);
                }

                const auto discs = widget.all(Drawn::What::fill);
                // Exactly two fills also means that rows and rings add none. Their order matches
                // the glyphs: index 0 is add, index 1 is talk.
                ASSERT_EQ(discs.size(), 2u);
                EXPECT_EQ(discs[0].style, ShapeStyle(fullColor ? palette.accentFill() : translucent));
                EXPECT_EQ(discs[1].style, ShapeStyle(fullColor ? palette.accent() : translucent));
                for (const auto& disc : discs) {
                    EXPECT_EQ(disc.shape, node::Shape::Kind::circle);
                    EXPECT_EQ(disc.frame.width, 32);
                    EXPECT_EQ(disc.frame.height, 32);
                    EXPECT_TRUE(disc.node->style.accentable);
                }

                const auto rings = widget.all(Drawn::What::stroke);
                // At most four rows are listed: 7 rows give 4 rings, 3 give 3 and an empty
                // snapshot gives none. The explicit template type is needed because the literal 4
                // is an int while size() is not.
                const std::size_t listed = std::min<std::size_t>(4, fixture.snapshot.rows.size());
                ASSERT_EQ(rings.size(), listed);
                for (std::size_t i = 0; i < listed; ++i) {
                    // Being overdue affects width and colour separately. The width of 1.8 stays in
                    // every mode, while the accent colour is used in full colour only.
                    const bool overdue = fixture.snapshot.rows[i].kind == Kind::overdue;
                    EXPECT_EQ(rings[i].shape, node::Shape::Kind::circle);
                    EXPECT_EQ(rings[i].lineWidth, overdue ? 1.8 : 1.5);
                    // Read from the left: an overdue row in accented mode stops at secondary, and
                    // in full colour it takes accent. The ring does not use the red of the
                    // annotation beside it.
                    EXPECT_EQ(rings[i].style, ShapeStyle(!fullColor ? Color::secondary : overdue ? palette.accent() : palette.inkTertiary()));
                    EXPECT_EQ(rings[i].frame.width, 18);
                    EXPECT_EQ(rings[i].frame.height, 18);
                }
            }
        }
    }
}

TEST(NowWidget, SmallLayoutHasNoButtonsRingsOrLinks) {
    for (const auto& fixture : nowFixtures()) {
        const LaidOutWidget widget(nowWidget(fixture.snapshot),
                                   environment(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor));
        EXPECT_TRUE(widget.all(Drawn::What::image).empty()) << fixture.name;
        EXPECT_TRUE(widget.all(Drawn::What::stroke).empty()) << fixture.name;
        EXPECT_TRUE(widget.frames<node::Link>().empty()) << fixture.name;
        // Asks the hit test as well as the list of link frames, at three separate spots, so a
        // destination attached by some other means would also show up.
        for (Point p : {Point{85, 85}, Point{20, 20}, Point{2, 168}}) EXPECT_EQ(hitTest(widget.layout, p), std::nullopt) << fixture.name;
    }
}

// Checks the vertical position by comparing the free space above and below the text, so it needs
// no knowledge of the text's own height.
TEST(NowWidget, EmptyStateSitsAtTheLeadingEdgeCentredInTheHeightBelowTheHeader) {
    for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        // A count of 3 adds a text to the header and 0 does not; the message must be centred by
        // the same rule either way.
        for (std::int64_t count : {0, 3}) {
            const LaidOutWidget widget(nowWidget(nowSnapshot(count, {})),
                                       environment(family, ColorScheme::light, WidgetRenderingMode::fullColor));
            const auto content = widget.layout.margins;
            const Rect text = widget.text(empty).frame;
            const LayoutNode* top = header(widget.layout.content);
            // The pointer is dereferenced for the frame below, so a missing header has to end the
            // test here.
            ASSERT_NE(top, nullptr);
            const double bottom = widget.layout.size.height - content.bottom;
            EXPECT_DOUBLE_EQ(text.x, content.leading);
            // The height left below the header and the stack's spacing after it, the text in its middle.
            const double spacing = family == WidgetFamily::systemSmall ? 4 : 6;
            // With a header ending at 48, spacing 6, a text from 80 to 98 and a content bottom of
            // 124, both sides are 26. The tolerance absorbs rounding from halving the space.
            EXPECT_NEAR(text.y - (maxY(top->frame) + spacing), bottom - maxY(text), 1e-9) << "family " << static_cast<int>(family);
            // Equal gaps would also hold if both were zero, so this demands real distance from the
            // header.
            EXPECT_GT(text.y - maxY(top->frame), 20) << "the text is not pushed against the header";
            EXPECT_DOUBLE_EQ(top->frame.y, content.top) << "the header starts at the top of the content area";
        }
    }
}

// Links are listed in drawing order, so index 0 is the add button and index 1 the talk button at
// the trailing edge.
TEST(NowWidget, HeaderButtonsSitAtTheTrailingEdgeWithTheTitleBaselineSixBelowTheirCentre) {
    const LaidOutWidget widget(nowWidget(nowSnapshot(4, threeRows())),
                               environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor));
    const auto links = widget.frames<node::Link>();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_DOUBLE_EQ(maxX(links[1]), widget.layout.size.width - widget.layout.margins.trailing);
    EXPECT_DOUBLE_EQ(links[1].x - maxX(links[0]), 8);
    const Drawn& title = widget.text("Now");
    // The baseline is optional and is dereferenced in the next checks, for the title as the
    // reference of both.
    ASSERT_TRUE(title.node->firstBaseline);
    // The baseline is stored relative to the text's own top, hence the added frame.y. A button 32
    // high at y = 16 has its centre at 32 and puts the title's baseline at 38.
    EXPECT_NEAR(title.frame.y + *title.node->firstBaseline, links[0].y + links[0].height / 2 + 6, 1e-9);
    // The count shares the title's baseline, 6 after it.
    const Drawn& count = widget.text("4");
    // The two texts have different fonts, so their frames need not start at the same height; only
    // baselines can be compared.
    EXPECT_NEAR(count.frame.y + *count.node->firstBaseline, title.frame.y + *title.node->firstBaseline, 1e-9);
    EXPECT_DOUBLE_EQ(count.frame.x - maxX(title.frame), 6);
}

TEST(NowWidget, LongTitlesAreCutWhileAnnotationsKeepTheirWidth) {
    const std::string longTitle = "Send the signed lease renewal and the missing pages back to the agency before Friday";
    // An annotation wider than an equal share of the line: only its layout priority keeps it whole.
    const std::string place = "Świętokrzyska 31/33, Warszawa";
    // One snapshot serves both layouts. Its long next line matters to the small one alone, as the
    // regular layout leaves it out.
    const NowSnapshot snapshot = nowSnapshot(1, {nowRow(1, longTitle, Kind::place, place)}, "Then the weekly planning call with the team");
    const double footnote = Typography::pointSize(TextStyle::footnote);
    const double subheadline = Typography::pointSize(TextStyle::subheadline);
    const double caption = Typography::pointSize(TextStyle::caption);

    // Regular: one line for the title, which ends before the annotation; the annotation has all it needs.
    const LaidOutWidget regular(nowWidget(snapshot),
                                environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor));
    const Rect title = regular.text(longTitle).frame;
    const Rect meta = regular.text(place).frame;
    // The expected width is half the point size per byte, not per character: the place has 29
    // characters but 31 bytes in UTF-8, as Ś and ę take two each. A text measure that counted
    // characters would break this line.
    EXPECT_DOUBLE_EQ(meta.width, static_cast<double>(place.size()) * footnote / 2) << "the annotation keeps its natural width";
    EXPECT_DOUBLE_EQ(maxX(meta), regular.layout.size.width - regular.layout.margins.trailing);
    // At least 4 must remain between the two; a title that ran to its full length would push past
    // this point.
    EXPECT_LE(maxX(title), meta.x - 4);
    EXPECT_DOUBLE_EQ(title.height, subheadline * 1.2) << "one line";
    // Proves that the title really was shortened. Without it the checks above would also pass for
    // a text that happened to fit.
    EXPECT_LT(title.width, static_cast<double>(longTitle.size()) * subheadline / 2);

    // Small: the title wraps onto two lines and no more; the annotation and the next line keep one each.
    const LaidOutWidget small(nowWidget(snapshot),
                              environment(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor));
    // A line is 1.2 times the point size high, so two lines give twice that. The title is long
    // enough to need more, which makes the limit of 2 the deciding factor.
    EXPECT_DOUBLE_EQ(small.text(longTitle).frame.height, 2 * subheadline * 1.2);
    EXPECT_DOUBLE_EQ(small.text(place).frame.height, caption * 1.2);
    const Rect next = small.text("Then the weekly planning call with the team").frame;
    EXPECT_DOUBLE_EQ(next.height, caption * 1.2);
    EXPECT_DOUBLE_EQ(maxY(next), small.layout.size.height - small.layout.margins.bottom) << "the next line ends the column";
}

TEST(NowWidget, AssistiveTechnologySeesTheHeaderTheButtonsAsLinksAndEachRowAsOneElement) {
    struct Case {
        const char* name;
        WidgetFamily family;
        NowSnapshot snapshot;
        std::vector<std::string> labels;
    };
    // In the regular layout a row's title and annotation merge into one label joined by a comma.
    // In the small layout they stay separate elements, and the overdue wording is read as shown.
    // Rings and glyph names must not turn up as labels of their own.
    const std::vector<Case> cases = {
        {"regular with rows", WidgetFamily::systemMedium, nowSnapshot(4, threeRows(), "Then lunch"),
         {"Now", "4", "Add to Nesk", "Talk to Nesk", "Send invoice to Acme, Oct 13", "Call mom, 18:00", "Pick up the parcel, Długa 12"}},
        {"regular empty", WidgetFamily::systemMedium, nowSnapshot(0, {}), {"Now", "Add to Nesk", "Talk to Nesk", empty}},
        {"small with rows", WidgetFamily::systemSmall, nowSnapshot(4, threeRows(), "Then lunch"),
         {"Now", "4", "Send invoice to Acme", "Overdue since Oct 13", "Then lunch"}},
    };
    for (const auto& c : cases) {
        const LaidOutWidget widget(nowWidget(c.snapshot), environment(c.family, ColorScheme::dark, WidgetRenderingMode::fullColor));
        const auto elements = accessibilityElements(widget.layout);
        std::vector<std::string> labels;
        for (const auto& e : elements) labels.push_back(e.label);
        // Compares the order too, which is the reading order: title, count, buttons, then rows
        // from top to bottom.
        EXPECT_EQ(labels, c.labels) << c.name;
        for (const auto& e : elements) {
            const bool button = e.label == "Add to Nesk" || e.label == "Talk to Nesk";
            // Holds for every element, so a row that became a link would fail just like a button
            // that stopped being one.
            EXPECT_EQ(e.traits.contains(AccessibilityTraits::isLink), button) << e.label;
            if (button) {
                EXPECT_EQ(e.destination, e.label == "Add to Nesk" ? "nesk://add?from=widget" : "nesk://talk?from=widget");
            }
        }
    }
}

TEST(NowWidget, EachButtonOpensItsDeepLinkAndNothingElseCarriesOne) {
    const LaidOutWidget widget(nowWidget(nowSnapshot(4, threeRows())),
                               environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::accented));
    const auto links = widget.frames<node::Link>();
    // The points in the table below are computed from both frames, so fewer links must end the
    // test before they are indexed.
    ASSERT_EQ(links.size(), 2u);
    const Rect row = widget.text("Call mom").frame;
    struct Case {
        const char* what;
        Point point;
        std::optional<std::string> opens;
    };
    // Points are relative to the laid-out frames where possible: 16 is half of a 32-wide button,
    // and 4 is the middle of the 8-wide gap, which must belong to neither. An empty expectation
    // means a click there finds no destination.
    const std::vector<Case> cases = {
        {"add button centre", {links[0].x + 16, links[0].y + 16}, "nesk://add?from=widget"},
        {"add button edge", {links[0].x + 1, links[0].y + 16}, "nesk://add?from=widget"},
        {"talk button centre", {links[1].x + 16, links[1].y + 16}, "nesk://talk?from=widget"},
        {"between the buttons", {maxX(links[0]) + 4, links[0].y + 16}, std::nullopt},
        {"a row", {row.x + 2, row.y + 2}, std::nullopt},
        {"the title", {20, 20}, std::nullopt},
        {"a margin", {4, 160}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(hitTest(widget.layout, c.point), c.opens) << c.what;
}
