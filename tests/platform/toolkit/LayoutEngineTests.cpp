/*
 * Lays out small view trees with a fake text measurer and compares the frames with numbers worked
 * out by hand. layOut resolves a view and runs a LayoutEngine over it from the origin, all picks
 * the nodes of one kind out of the result in tree order, and expectFrame or single checks compare
 * them. Frames are in the root's coordinates, not the parent's, so an expected position adds up
 * every inset and offset above the node. The last two tests drive an engine themselves, because
 * they count measurements or change the inherited style.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeTextMeasurer.hpp"
#include "toolkit/layout/LayoutEngine.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"

using namespace toolkit;

namespace {

const Font ten = Font::system(10);  // fake metrics: 5 per character, lines 12 high, baseline 8

// The nodes refer to their views through a pointer, so the resolved tree is kept beside them for
// as long as a test reads the nodes.
struct Laid {
    ResolvedView tree;
    LayoutNode root;
};

Laid layOut(const View& view, Size proposal) {
    // One measurer serves every call, so its call count runs across tests; a test that counts
    // calls needs a measurer of its own.
    static FakeTextMeasurer measurer;
    // The tree is stored before the layout, so that the engine works on the tree that is returned
    // and not on a temporary.
    Laid laid{resolve(view, {}), {}};
    LayoutEngine engine(measurer);
    laid.root = engine.layout(laid.tree, ProposedSize::of(proposal), {0, 0});
    return laid;
}

// The laid-out nodes of a given kind, in tree order.
template <class T>
void collect(const LayoutNode& node, std::vector<const LayoutNode*>& out) {
    // A node goes in before its children and children go in order, so index 0 is the outermost or
    // first match.
    if (node.view->is<T>()) out.push_back(&node);
    for (const auto& c : node.children) collect<T>(c, out);
}
// The pointers lead into root, so the Laid they come from must be held in a variable while they
// are used.
template <class T>
std::vector<const LayoutNode*> all(const LayoutNode& root) {
    std::vector<const LayoutNode*> out;
    collect<T>(root, out);
    return out;
}

void expectFrame(const LayoutNode* node, Rect expected, const char* what) {
    // A fatal failure here leaves only this helper: it prevents the null access below, but the
    // calling test goes on.
    ASSERT_NE(node, nullptr) << what;
    EXPECT_NEAR(node->frame.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(node->frame.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(node->frame.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(node->frame.height, expected.height, 1e-9) << what;
}

}  // namespace

// The gap comes off first: (332 - 10) / 2 = 161 each, so the second card starts at 161 + 10 = 171.
// The long title would be 190 wide on its line, more than its share, and still must not widen its
// card.
TEST(LayoutEngine, EquallyFlexibleChildrenShareEqually) {
    // Two cards of unbounded size with a gap of 10, as the medium launcher lays them out.
    auto card = [](const char* title) {
        // The background comes last, so it wraps the flexible frame and its own frame shows the
        // card's whole share, not the text's size.
        return Text(Verbatim(title)).font(ten).lineLimit(1).frame(MaxWidth(infinity), MaxHeight(infinity), Alignment::leading).background(Rectangle().fill(Color::white));
    };
    Laid laid = layOut(HStack(VerticalAlignment::center, 10, {card("Add"), card("A much longer title than the other one")}), {332, 138});
    const auto backgrounds = all<node::Background>(laid.root);
    ASSERT_EQ(backgrounds.size(), 2u);
    expectFrame(backgrounds[0], {0, 0, 161, 138}, "add card");
    expectFrame(backgrounds[1], {171, 0, 161, 138}, "talk card");
}

// With no spacing, the spacer gets 138 - 44 - 12 = 82, far above its minimum of 4, and the text
// starts at 44 + 82 = 126.
TEST(LayoutEngine, SpacerTakesTheFreeLength) {
    Laid laid = layOut(VStack(HorizontalAlignment::leading, 0,
                              {Rectangle().fill(Color::white).frame(44, 44), Spacer(4), Text(Verbatim("Add")).font(ten)})
                           .frame(MaxWidth(infinity), MaxHeight(infinity), Alignment::leading),
                       {138, 138});
    expectFrame(all<node::Spacer>(laid.root).at(0), {0, 44, 0, 138 - 44 - 12}, "spacer");
    expectFrame(all<node::Text>(laid.root).at(0), {0, 126, 15, 12}, "text at the bottom, leading");
}

TEST(LayoutEngine, LayoutPriorityKeepsATextWholeWhileItsNeighbourTruncates) {
    Laid laid = layOut(HStack(VerticalAlignment::center, 10,
                              {Circle().strokeBorder(Color::primary, 1.5).frame(18, 18),
                               Text(Verbatim("Call the plumber about the kitchen sink")).font(ten).lineLimit(1), Spacer(4),
                               Text(Verbatim("Overdue")).font(ten).lineLimit(1).layoutPriority(1)}),
                       {200, 40});
    // Tree order makes the title texts[0] and the annotation texts[1].
    const auto texts = all<node::Text>(laid.root);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_DOUBLE_EQ(texts[1]->frame.width, 35) << "the annotation keeps its natural width";
    // The title's 22 characters use 110 of its 113 points; the 3 left over must go to the spacer,
    // which becomes 7 wide, or the annotation would end at 197.
    EXPECT_DOUBLE_EQ(texts[1]->frame.x + texts[1]->frame.width, 200) << "and ends at the trailing edge";
    // The title gets what is left: 200 - 18 - 4 - 35 - 3 * 10 = 113, i.e. 22 characters, cut.
    EXPECT_DOUBLE_EQ(texts[0]->frame.width, 110);
    EXPECT_DOUBLE_EQ(texts[0]->frame.height, 12) << "held to one line";
}

// Centred content sits at half the free length: in the 44-point frame at (44 - 20) / 2 = 12 and
// (44 - 12) / 2 = 16. The insets 1, 2, 3, 4 run top, leading, bottom, trailing, so the word moves
// to {2, 1} and the outside is 20 + 2 + 4 by 12 + 1 + 3. The padded card is 36 high, so its word
// is at (138 - 36) / 2 + 12 = 63.
TEST(LayoutEngine, FramesPaddingAndBackgrounds) {
    struct Case {
        const char* what;
        View view;
        Size proposal;
        Rect text;   // the text's frame
        Rect outer;  // the root's frame
    };
    const View word = Text(Verbatim("word")).font(ten);  // 20 x 12
    const std::vector<Case> cases = {
        {"a flexible frame fills its proposal, content top leading", word.frame(Frame::fill(Alignment::topLeading)), {200, 100},
         {0, 0, 20, 12}, {0, 0, 200, 100}},
        {"a flexible frame, content bottom trailing", word.frame(Frame::fill(Alignment::bottomTrailing)), {200, 100}, {180, 88, 20, 12},
         {0, 0, 200, 100}},
        {"a flexible width only keeps the content's height", word.frame(MaxWidth(infinity)), {200, 100}, {90, 0, 20, 12}, {0, 0, 200, 12}},
        {"a fixed frame centres its content", word.frame(44, 44), {200, 100}, {12, 16, 20, 12}, {0, 0, 44, 44}},
        {"padding insets the content", word.padding(EdgeInsets{1, 2, 3, 4}), {200, 100}, {2, 1, 20, 12}, {0, 0, 26, 16}},
        {"a background takes its view's size", word.background(Circle().fill(Color::black)), {200, 100}, {0, 0, 20, 12}, {0, 0, 20, 12}},
        {"a padded flexible card", word.padding(12).frame(Frame::fill(Alignment::leading)), {161, 138}, {12, 63, 20, 12}, {0, 0, 161, 138}},
    };
    for (const auto& c : cases) {
        Laid laid = layOut(c.view, c.proposal);
        expectFrame(all<node::Text>(laid.root).at(0), c.text, c.what);
        expectFrame(&laid.root, c.outer, c.what);
    }
    // The frame is applied before the background, so the circle gets 32 x 32; the other way round
    // it would get the word's 20 x 12.
    Laid disc = layOut(word.frame(32, 32).background(Circle().fill(Color::black)), {200, 100});
    expectFrame(all<node::Shape>(disc.root).at(0), {0, 0, 32, 32}, "a circle fills the frame behind the glyph");
}

TEST(LayoutEngine, FirstTextBaselineAlignment) {
    // "Now" at 20 (baseline 16) beside a count at 10 (baseline 8): baselines meet at 16.
    Laid texts = layOut(HStack(VerticalAlignment::firstTextBaseline, 6,
                               {Text(Verbatim("Now")).font(Font::system(20)), Text(Verbatim("3")).font(ten)}),
                        {300, 100});
    const auto t = all<node::Text>(texts.root);
    // A frame's top plus its text's baseline is where the line stands: 0 + 16 for the large text,
    // 8 + 8 for the small one.
    EXPECT_DOUBLE_EQ(t[0]->frame.y + 16, t[1]->frame.y + 8);
    EXPECT_DOUBLE_EQ(texts.root.frame.height, 24);

    // A view without text aligns by its bottom edge; a guide of height/2 + 6 puts the baseline 6 below
    // the centre of 32-point buttons.
    struct Case {
        const char* what;
        View other;
        double textY;
    };
    // The text's top is the other view's guide less its own baseline of 16. The bottom edge gives
    // 32 - 16 = 16, the custom guide 32 / 2 + 6 = 22 and so 6.
    const std::vector<Case> cases = {
        {"no text: bottom edge", Rectangle().fill(Color::white).frame(32, 32), 32 - 16},
        {"custom guide", HStack({Rectangle().fill(Color::white).frame(32, 32)}).alignmentGuide(VerticalAlignment::firstTextBaseline, ViewDimensions::height / 2 + 6),
         22 - 16},
    };
    for (const auto& c : cases) {
        Laid laid = layOut(HStack(VerticalAlignment::firstTextBaseline, 6, {Text(Verbatim("Now")).font(Font::system(20)), Spacer(0), c.other}), {300, 100});
        const auto* text = all<node::Text>(laid.root).at(0);
        EXPECT_DOUBLE_EQ(text->frame.y, c.textY) << c.what;
        // Both guides lie lower than the text's baseline, so the box sets the top of the row and
        // the text is what moves down.
        EXPECT_DOUBLE_EQ(all<node::Frame>(laid.root).at(0)->frame.y, 0) << c.what;
    }
}

// A shrunk text keeps the height of its full-size line and its baseline (12 high, baseline 8 at size
// 10), so that what stands beside or above it does not move when it shrinks.
TEST(LayoutEngine, TextShrinksBeforeItTruncatesAndKeepsToItsLineLimit) {
    // The scale is checked as a range, so a result slightly below the exact fit passes: 50 points
    // into 40 needs 0.8, and 0.79 is accepted.
    struct Case {
        const char* what;
        View text;
        double width;
        double scaleAtLeast, scaleAtMost;
        bool truncated;
        double height;
        int lines;
        double baseline;
    };
    const std::string ten_chars = "abcdefghij";  // 50 wide at size 10
    // At half size ten characters still need 25 points, so a width of 20 truncates. Thirty
    // characters at 50 wide make three lines of ten, one too many for a limit of two. Sixty at
    // half size fit twenty to a line, so two lines hold forty and the rest is cut; the height is
    // 12 + 6 = 18.
    const std::vector<Case> cases = {
        {"fits: unchanged", Text(Verbatim(ten_chars)).font(ten).lineLimit(1).minimumScaleFactor(0.5), 60, 1, 1, false, 12, 1, 8},
        {"shrinks just enough", Text(Verbatim(ten_chars)).font(ten).lineLimit(1).minimumScaleFactor(0.5), 40, 0.79, 0.8, false, 12, 1, 8},
        {"shrinks to the factor, then truncates", Text(Verbatim(ten_chars)).font(ten).lineLimit(1).minimumScaleFactor(0.5), 20, 0.5, 0.5, true, 12, 1, 8},
        {"no factor: truncates at once", Text(Verbatim(ten_chars)).font(ten).lineLimit(1), 40, 1, 1, true, 12, 1, 8},
        {"two lines then an ellipsis", Text(Verbatim(std::string(30, 'x'))).font(ten).lineLimit(2), 50, 1, 1, true, 24, 2, 8},
        {"no limit: wraps", Text(Verbatim(std::string(30, 'x'))).font(ten), 50, 1, 1, false, 36, 3, 8},
        // Two shrunk lines at 0.5: 6 each, the first as high as a full-size one.
        {"two lines shrunk to the factor", Text(Verbatim(std::string(60, 'x'))).font(ten).lineLimit(2).minimumScaleFactor(0.5), 50, 0.5, 0.5, true, 18, 2, 8},
    };
    for (const auto& c : cases) {
        Laid laid = layOut(c.text, {c.width, 100});
        const LayoutNode* node = all<node::Text>(laid.root).at(0);
        // Both must be present before they are read below, so a missing one ends the test here.
        ASSERT_TRUE(node->text) << c.what;
        ASSERT_TRUE(node->lines) << c.what;
        EXPECT_GE(node->text->scale, c.scaleAtLeast) << c.what;
        EXPECT_LE(node->text->scale, c.scaleAtMost) << c.what;
        EXPECT_LE(node->frame.width, c.width + 1e-9) << c.what;
        EXPECT_NEAR(node->frame.height, c.height, 0.2) << c.what;
        EXPECT_EQ(node->lines->truncated, c.truncated) << c.what;
        EXPECT_EQ(node->lines->count, c.lines) << c.what;
        ASSERT_TRUE(node->firstBaseline) << c.what;
        EXPECT_NEAR(*node->firstBaseline, c.baseline, 1e-9) << c.what;
    }
}

// Forty characters at 16 to a line make three lines, 16 + 16 + 8. Were the title offered the full
// 100, it would break into two lines of 20 and end at 116, past the proposal.
TEST(LayoutEngine, ALabelTitleKeepsToWhatTheIconLeavesOfTheProposal) {
    // Icon: a 10 x 10 glyph box, then 6 of spacing; the title has 100 - 16 = 84 points, 16 characters.
    const std::string title(40, 'x');  // 200 wide on one line
    struct Case {
        const char* what;
        View label;
        int lines;
        bool truncated;
    };
    const std::vector<Case> cases = {
        {"wraps without a limit", Label(Verbatim(title), SystemName("mic.fill")).font(ten), 3, false},
        {"truncates at its line limit", Label(Verbatim(title), SystemName("mic.fill")).font(ten).lineLimit(1), 1, true},
    };
    for (const auto& c : cases) {
        Laid laid = layOut(c.label, {100, 100});
        const LayoutNode* text = all<node::Text>(laid.root).at(0);
        ASSERT_TRUE(text->lines) << c.what;
        EXPECT_EQ(text->lines->count, c.lines) << c.what;
        EXPECT_EQ(text->lines->truncated, c.truncated) << c.what;
        EXPECT_LE(text->frame.x + text->frame.width, 100 + 1e-9) << c.what;
        EXPECT_NEAR(text->frame.x, 16, 1e-9) << c.what;
        EXPECT_LE(laid.root.frame.width, 100 + 1e-9) << c.what;
    }
}

// A stack may probe a child several times to learn how flexible it is, and without remembered
// results that would multiply at each level of nesting. The tree holds nine texts under up to
// three stacks; 200 is a ceiling on measurer calls, not an expected count.
TEST(LayoutEngine, ProbesAreRememberedSoNestedStacksStayCheap) {
    FakeTextMeasurer measurer;
    std::vector<View> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back(HStack(VerticalAlignment::center, 10, {Text(Verbatim("row title")).font(ten).lineLimit(1), Spacer(4), Text(Verbatim("meta")).font(ten).layoutPriority(1)}));
    }
    ResolvedView tree = resolve(VStack(HorizontalAlignment::leading, 6, {HStack({Text(Verbatim("Now")), Spacer(0)}), VStack(HorizontalAlignment::leading, 5, rows), Spacer(0)})
                                    .frame(Frame::fill(Alignment::topLeading)),
                                {});
    LayoutEngine engine(measurer);
    engine.layout(tree, ProposedSize::of({332, 138}), {16, 16});
    EXPECT_LT(measurer.calls, 200);
}

// A remembered size must be tied to the inherited style as well as to the view and proposal. The
// text sets no font of its own, so its four characters are 20 wide in one style and 40 in the
// other. The third layout goes back to the first style, to show that the large result has not
// taken the small one's place.
TEST(LayoutEngine, ASecondLayoutInAnotherStyleIsMeasuredAfresh) {
    // One engine, one tree, the same proposal: only the inherited style differs between the two layouts,
    // so the text must be measured in each font (fake metrics: 5 per character at 10 points, 10 at 20).
    FakeTextMeasurer measurer;
    const ResolvedView tree = resolve(Text(Verbatim("abcd")), {});
    LayoutEngine engine(measurer);
    InheritedStyle small, large;
    small.font = Font::system(10);
    large.font = Font::system(20);
    EXPECT_DOUBLE_EQ(engine.layout(tree, ProposedSize::of({300, 100}), {0, 0}, small).frame.width, 20);
    EXPECT_DOUBLE_EQ(engine.layout(tree, ProposedSize::of({300, 100}), {0, 0}, large).frame.width, 40);
    EXPECT_DOUBLE_EQ(engine.layout(tree, ProposedSize::of({300, 100}), {0, 0}, small).frame.width, 20);
}
