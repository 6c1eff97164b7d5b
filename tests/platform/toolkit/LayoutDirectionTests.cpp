// Right-to-left layouts: which locales read right to left, and the mirrored frames of a laid-out widget.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FakeTextMeasurer.hpp"
#include "toolkit/accessibility/AccessibilityTree.hpp"
#include "toolkit/accessibility/HitTest.hpp"
#include "toolkit/layout/WidgetLayout.hpp"
#include "toolkit/view/LayoutDirection.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"

using namespace toolkit;

TEST(LayoutDirection, LocalesOfRightToLeftLanguagesReadRightToLeft) {
    struct Case {
        const char* locale;
        LayoutDirection direction;
    };
    const auto rtl = LayoutDirection::rightToLeft;
    const auto ltr = LayoutDirection::leftToRight;
    const Case cases[] = {
        {"he", rtl}, {"he_IL.UTF-8", rtl}, {"HE", rtl}, {"iw_IL", rtl}, {"ar", rtl}, {"ar-EG", rtl}, {"fa_IR", rtl},
        {"ur", rtl}, {"yi", rtl}, {"en", ltr}, {"pl_PL", ltr}, {"ja", ltr}, {"", ltr}, {"C", ltr}, {"hebrew", ltr},
        {"arx", ltr}, {"h", ltr},
    };
    for (const auto& c : cases) EXPECT_EQ(layoutDirection(c.locale), c.direction) << c.locale;
}

// Right to left, the same view is laid out as its mirror image: the leading edge is the right one, a
// horizontal stack's first child the rightmost, a spacer pushes to the left; the frames' sizes and
// heights do not change, and taps and assistive technology find the elements where they are drawn.
TEST(LayoutDirection, ARightToLeftLayoutMirrorsEveryFrame) {
    const View view = VStack(HorizontalAlignment::leading, 6,
                             {HStack(VerticalAlignment::center, 8,
                                     {Text(Verbatim("Title")), Spacer(0),
                                      Link("app://first", Rectangle().fill(Color::black).frame(32, 32)).accessibilityLabel(Verbatim("First")),
                                      Link("app://second", Rectangle().fill(Color::black).frame(32, 32)).accessibilityLabel(Verbatim("Second"))}),
                              Text(Verbatim("Row"))})
                          .frame(Frame::fill(Alignment::topLeading))
                          .containerBackground(Color::white);
    FakeTextMeasurer measurer;
    const auto resolved = std::make_shared<ResolvedView>(resolve(view, {}));
    const WidgetLayout ltr = layoutWidget(resolved, WidgetFamily::systemMedium, measurer);
    const WidgetLayout rtl = layoutWidget(resolved, WidgetFamily::systemMedium, measurer, LayoutDirection::rightToLeft);
    EXPECT_EQ(rtl.direction, LayoutDirection::rightToLeft);

    // Medium: 364 wide, margins 16. Title: 5 characters of 6.5 (size 13, the body style) = 32.5 wide.
    struct Case {
        const char* what;
        Point ltrPoint, rtlPoint;
        std::optional<std::string> opens;
    };
    const Case cases[] = {
        // Left to right the second button ends at the trailing edge (348), the first 8 before it.
        {"first button", {276 + 16, 32}, {56 + 16, 32}, "app://first"},
        {"second button", {316 + 16, 32}, {16 + 16, 32}, "app://second"},
        {"title", {20, 32}, {344, 32}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hitTest(ltr, c.ltrPoint), c.opens) << c.what;
        EXPECT_EQ(hitTest(rtl, c.rtlPoint), c.opens) << c.what;
    }
    std::vector<const LayoutNode*> ltrTexts, rtlTexts;
    const std::function<void(const LayoutNode&, std::vector<const LayoutNode*>&)> texts = [&](const LayoutNode& node, auto& out) {
        if (node.view->is<node::Text>()) out.push_back(&node);
        for (const auto& child : node.children) texts(child, out);
    };
    texts(ltr.content, ltrTexts);
    texts(rtl.content, rtlTexts);
    ASSERT_EQ(ltrTexts.size(), 2u);
    ASSERT_EQ(rtlTexts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(ltrTexts[i]->frame.x, 16) << "leading is the left edge";
        EXPECT_DOUBLE_EQ(rtlTexts[i]->frame.x + rtlTexts[i]->frame.width, 348) << "leading is the right edge";
        EXPECT_DOUBLE_EQ(rtlTexts[i]->frame.y, ltrTexts[i]->frame.y);
        EXPECT_DOUBLE_EQ(rtlTexts[i]->frame.width, ltrTexts[i]->frame.width);
    }
    ASSERT_TRUE(rtl.containerBackground);
    EXPECT_EQ(rtl.containerBackground->frame, (Rect{0, 0, 364, 170}));
    // Assistive technology reads in the same order, left to right or not.
    const auto ltrElements = accessibilityElements(ltr);
    const auto rtlElements = accessibilityElements(rtl);
    ASSERT_EQ(rtlElements.size(), ltrElements.size());
    for (std::size_t i = 0; i < ltrElements.size(); ++i) EXPECT_EQ(rtlElements[i].label, ltrElements[i].label);
}
