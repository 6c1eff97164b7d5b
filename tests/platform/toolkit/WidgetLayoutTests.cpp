/*
 * Lays out whole widgets and checks what can be read from the result: the frames, the
 * accessibility elements and the link under a point. A view is resolved, layoutWidget gives it the
 * size and margins of a widget family, and the WidgetLayout that comes back is passed to
 * layoutJSON, accessibilityElements or hitTest. Two sample widgets serve several tests: a launcher
 * with two linked cards, and a tile with one URL for the whole widget.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FakeTextMeasurer.hpp"
#include "toolkit/accessibility/AccessibilityTree.hpp"
#include "toolkit/accessibility/HitTest.hpp"
#include "toolkit/layout/LayoutJSON.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"
#include "toolkit/layout/WidgetLayout.hpp"
#include "toolkit/metrics/WidgetMetrics.hpp"

#include <nlohmann/json.hpp>

using namespace toolkit;

namespace {

// The padding lies inside the flexible frame and the background outside it, so the shape covers
// the whole card while the content stays 12 from its edges. The label differs from the title,
// which lets a test tell whether the element's name came from the label or from the texts inside.
View card(const std::string& url, const std::string& title, const std::string& label) {
    return Link(url, VStack(HorizontalAlignment::leading, 0,
                            {Image(SystemName("mic.fill")).frame(36, 36).background(Circle().fill(Color::white)).widgetAccentable(),
                             Spacer(4), Text(Verbatim(title)).lineLimit(1), Text(Verbatim("subtitle")).font(Font::caption).lineLimit(1)})
                         .padding(12)
                         .frame(Frame::fill(Alignment::leading))
                         .background(ContainerRelativeShape().fill(Color::white.opacity(0.1))))
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(Verbatim(label))
        .accessibilityAddTraits(AccessibilityTraits::isButton);
}

// Sets no widget URL, so a point outside both cards has nothing to open.
WidgetLayout mediumLauncher(FakeTextMeasurer& measurer) {
    View view = HStack(VerticalAlignment::center, 10, {card("app://add", "Add", "Add to list"), card("app://talk", "Talk", "Talk to list")})
                    .frame(Frame::fill())
                    .containerBackground(Color::black);
    return layoutWidget(std::make_shared<ResolvedView>(resolve(view, {})), WidgetFamily::systemMedium, measurer);
}

// Holds no links, so whatever a point in it opens can come only from the widget URL. The row is
// combined into one element while the text below it stays an element by itself.
WidgetLayout smallTile(FakeTextMeasurer& measurer) {
    View view = VStack(HorizontalAlignment::leading, 6,
                       {HStack(VerticalAlignment::center, 10, {Circle().strokeBorder(Color::primary, 1.5).frame(18, 18), Text(Verbatim("Buy milk")), Spacer(4),
                                                               Text(Verbatim("Today"))})
                            .accessibilityElement(AccessibilityChildBehavior::combine),
                        Text(Verbatim("Then lunch"))})
                    .frame(Frame::fill(Alignment::topLeading))
                    .widgetURL("app://open")
                    .containerBackground(Color::white);
    return layoutWidget(std::make_shared<ResolvedView>(resolve(view, {})), WidgetFamily::systemSmall, measurer);
}

}  // namespace

TEST(WidgetLayout, ContentLiesWithinTheMarginsAndTheBackgroundFillsTheWidget) {
    FakeTextMeasurer measurer;
    const WidgetLayout layout = mediumLauncher(measurer);
    EXPECT_EQ(layout.size, (Size{364, 170}));
    // The margins are 16 on every side: 364 - 2 * 16 = 332 and 170 - 2 * 16 = 138.
    EXPECT_EQ(layout.content.frame, (Rect{16, 16, 332, 138}));
    ASSERT_TRUE(layout.containerBackground);
    EXPECT_EQ(layout.containerBackground->frame, (Rect{0, 0, 364, 170}));
    EXPECT_FALSE(layout.widgetURL);

    // Cards of (332 - 10) / 2 = 161, whose shapes have corners concentric with the widget's.
    const nlohmann::json json = layoutJSON(layout);
    EXPECT_EQ(json["size"], nlohmann::json::array({364, 170}));
    const Rect addCard{16, 16, 161, 138};
    // The card's corner is inset by 16 from the widget's, so its radius shrinks by as much, from
    // 22 to 6. A rectangle that fills the widget keeps all 22.
    EXPECT_DOUBLE_EQ(WidgetMetrics::containerRelativeRadius(WidgetFamily::systemMedium, addCard), 22 - 16);
    EXPECT_DOUBLE_EQ(WidgetMetrics::containerRelativeRadius(WidgetFamily::systemMedium, {0, 0, 364, 170}), 22);
}

TEST(WidgetLayout, AccessibilityElementsInReadingOrder) {
    FakeTextMeasurer measurer;
    const auto launcher = accessibilityElements(mediumLauncher(measurer));
    ASSERT_EQ(launcher.size(), 2u) << "each card is one element; its icon and texts are hidden";
    EXPECT_EQ(launcher[0].label, "Add to list");
    EXPECT_EQ(launcher[1].label, "Talk to list");
    for (const auto& element : launcher) EXPECT_TRUE(element.traits.contains(AccessibilityTraits::isButton));
    EXPECT_EQ(launcher[0].frame, (Rect{16, 16, 161, 138}));

    const auto tile = accessibilityElements(smallTile(measurer));
    ASSERT_EQ(tile.size(), 2u);
    EXPECT_EQ(tile[0].label, "Buy milk, Today") << "combine joins the row's texts";
    EXPECT_EQ(tile[1].label, "Then lunch");
    EXPECT_TRUE(tile[1].traits.contains(AccessibilityTraits::isStaticText));

    // A link is an element with the link trait named by its label.
    const auto links = accessibilityElements(layoutWidget(
        std::make_shared<ResolvedView>(resolve(HStack({Link("app://x", Text(Verbatim("Open")))}), {})), WidgetFamily::systemSmall, measurer));
    // The text inside gives the link its name and is not listed a second time.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].label, "Open");
    EXPECT_TRUE(links[0].traits.contains(AccessibilityTraits::isLink));
    EXPECT_EQ(links[0].destination, "app://x");
}

TEST(WidgetLayout, HitTestingFindsTheInnermostLinkThenTheWidgetURL) {
    FakeTextMeasurer measurer;
    const WidgetLayout launcher = mediumLauncher(measurer);
    const WidgetLayout tile = smallTile(measurer);
    struct Case {
        const char* what;
        // A reference, so the launcher and the tile have to be variables that outlive the cases,
        // not temporaries.
        const WidgetLayout& layout;
        Point point;
        std::optional<std::string> opens;
    };
    // The cards span x 16 to 177 and 187 to 348, which puts 182 in the gap. The second icon starts
    // at 187 + 12 = 199, so that point lies on its left edge and must still reach the link around
    // it. The tile is 170 wide: 2 is in its margin and opens the widget URL, 171 is outside and
    // opens nothing.
    const std::vector<Case> cases = {
        {"add card", launcher, {90, 85}, "app://add"},
        {"talk card", launcher, {260, 85}, "app://talk"},
        {"talk card's icon", launcher, {199, 46}, "app://talk"},
        {"gap between the cards", launcher, {182, 85}, std::nullopt},
        {"margin, no widget URL", launcher, {4, 4}, std::nullopt},
        {"tile content", tile, {40, 40}, "app://open"},
        {"tile margin", tile, {2, 2}, "app://open"},
        {"outside the widget", tile, {171, 40}, std::nullopt},
        {"negative point", tile, {-1, 5}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(hitTest(c.layout, c.point), c.opens) << c.what;
}
