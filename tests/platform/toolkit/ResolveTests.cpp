/*
 * Checks how resolve turns a view into a tree of plain nodes, given an environment and, in some
 * cases, a localizer. Composite views are evaluated on the way, and what their body() returns
 * takes their place in the tree, so the tests walk down from the root with child() and read each
 * node with as<>(). Tile, Outer and Endless are composites made for this: one reads the
 * environment, one nests it, one has no end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"

using namespace toolkit;

namespace {

// Each environment field decides a different part of the result: the family the title, the
// rendering mode the caption's colour, the scheme the background. A value that reaches the wrong
// field therefore shows up in a part of its own.
struct Tile {
    Environment<ColorScheme> scheme;
    Environment<WidgetFamily> family;
    Environment<WidgetRenderingMode> mode;
    std::string caption;

    View body() const {
        const bool dark = *scheme == ColorScheme::dark;
        const bool small = *family == WidgetFamily::systemSmall;
        const bool fullColor = *mode == WidgetRenderingMode::fullColor;
        return VStack(HorizontalAlignment::leading, 4,
                      {
                          Text(LocalizedKey(small ? "Small" : "Large")),
                          Text(Verbatim(caption)).foregroundStyle(fullColor ? Color::white : Color::primary),
                      })
            .containerBackground(dark ? Color::black : Color::white);
    }
};

// Sets the caption and leaves the tile's environment fields alone, so the values must reach a
// nested composite through the evaluation and not through the view that creates it.
struct Outer {
    View body() const {
        Tile tile;
        tile.caption = "inner";
        return Group({tile});
    }
};

// Each body() holds another Endless, so the evaluation has no natural end and resolve itself has
// to stop it.
struct Endless {
    View body() const { return Group({Endless{}}); }
};

// A localizer whose effect is visible on any key with small letters. The cast to unsigned char is
// needed because toupper is undefined for negative values, which a plain char may hold for bytes
// above 0x7F.
std::string upper(std::string_view key) {
    std::string s(key);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// at() throws when the tree has fewer children than expected, so a wrong shape fails the test
// instead of reading past the end.
const ResolvedView& child(const ResolvedView& v, std::size_t i) { return v.children.at(i); }

}  // namespace

TEST(Resolve, CompositeReadsTheEnvironmentItIsEvaluatedIn) {
    struct Case {
        EnvironmentValues environment;
        std::string title;
        Color caption;
        Color background;
    };
    auto environment = [](ColorScheme scheme, WidgetFamily family, WidgetRenderingMode mode) {
        EnvironmentValues values;
        values.colorScheme = scheme;
        values.widgetFamily = family;
        values.widgetRenderingMode = mode;
        return values;
    };
    // systemMedium gives "Large" because body() asks only whether the family is systemSmall. The
    // last case keeps the dark scheme and changes the mode, which must alter the caption and leave
    // the background black.
    const std::vector<Case> cases = {
        {environment(ColorScheme::light, WidgetFamily::systemSmall, WidgetRenderingMode::fullColor), "Small", Color::white,
         Color::white},
        {environment(ColorScheme::dark, WidgetFamily::systemMedium, WidgetRenderingMode::fullColor), "Large", Color::white,
         Color::black},
        {environment(ColorScheme::dark, WidgetFamily::systemSmall, WidgetRenderingMode::accented), "Small", Color::primary,
         Color::black},
    };
    for (const auto& c : cases) {
        ResolvedView root = resolve(View(Outer{}), c.environment);
        // group > containerBackground(stack, shape)
        const ResolvedView& container = child(root, 0);
        ASSERT_TRUE(container.is<node::ContainerBackground>());
        const ResolvedView& stack = child(container, 0);
        EXPECT_EQ(child(stack, 0).as<node::Text>()->string, c.title);
        const ResolvedView& styled = child(stack, 1);
        // std::get throws if the style holds something other than a Color, so this checks the kind
        // of style along with its value.
        EXPECT_EQ(std::get<Color>(styled.as<node::ForegroundStyle>()->style), c.caption);
        EXPECT_EQ(child(styled, 0).as<node::Text>()->string, "inner");
        EXPECT_EQ(std::get<Color>(*child(container, 1).as<node::Shape>()->style), c.background);
    }
    // Outside an evaluation the fields read the default environment.
    EXPECT_EQ(*Tile{}.scheme, ColorScheme::light);
}

TEST(Resolve, TextsAreLookedUpFormattedOrKeptVerbatim) {
    struct Case {
        View view;
        std::string expected;
    };
    // Lookup comes before formatting: "%lld" is first translated to "%lld szt." and the number
    // goes into the translation, giving "7 szt.". A key it does not know comes back unchanged, and
    // a verbatim text skips both steps, so its "%lld" survives.
    const Localizer polish = [](std::string_view key) -> std::string {
        if (key == "Now") return "Teraz";
        if (key == "%lld") return "%lld szt.";
        return std::string(key);
    };
    const std::vector<Case> cases = {
        {Text(LocalizedKey("Now")), "Teraz"},
        {Text(LocalizedKey("Unknown key")), "Unknown key"},
        {Text(LocalizedKey("%lld"), 7), "7 szt."},
        {Text(LocalizedKey("%lld"), -12), "-12 szt."},
        {Text(Verbatim("Now")), "Now"},
        {Text(Verbatim("%lld")), "%lld"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve(c.view, {}, polish).as<node::Text>()->string, c.expected);
    }
    // Without a localizer the key itself serves as the format, and the number is written without
    // grouping separators.
    EXPECT_EQ(resolve(Text(LocalizedKey("%lld"), 1234567), {}).as<node::Text>()->string, "1234567");
    ResolvedView labelled = resolve(Text(Verbatim("x")).accessibilityLabel(LocalizedKey("add to list")), {}, upper);
    EXPECT_EQ(labelled.as<node::AccessibilityLabel>()->label, "ADD TO LIST");
}

TEST(Resolve, ModifiersWrapInTheOrderTheyApply) {
    ResolvedView v = resolve(Image(SystemName("mic.fill"))
                                 .font(Font::system(19, Font::Weight::semibold))
                                 .frame(44, 44)
                                 .background(Circle().fill(Color::white.opacity(0.22)))
                                 .widgetAccentable(),
                             {});
    // The last modifier applied is the outermost node. From there child 0 is the view that was
    // modified, and a background carries its shape as child 1, so the walk goes through the chain
    // backwards until it reaches the image.
    ASSERT_TRUE(v.is<node::WidgetAccentable>());
    const ResolvedView& background = child(v, 0);
    ASSERT_TRUE(background.is<node::Background>());
    EXPECT_EQ(child(background, 1).as<node::Shape>()->kind, node::Shape::Kind::circle);
    EXPECT_DOUBLE_EQ(std::get<Color>(*child(background, 1).as<node::Shape>()->style).alpha, 0.22);
    const ResolvedView& frame = child(background, 0);
    EXPECT_EQ(frame.as<node::Frame>()->width, 44);
    const ResolvedView& font = child(frame, 0);
    EXPECT_EQ(font.as<node::FontModifier>()->font, Font::system(19, Font::Weight::semibold));
    EXPECT_EQ(child(font, 0).as<node::Image>()->name, "mic.fill");
}

TEST(Resolve, ForEachKeysEachChildByItsId) {
    struct Item {
        std::string id;
        std::string title;
    };
    const std::vector<Item> items = {{"a1", "First"}, {"b2", "Second"}, {"c3", "Third"}};
    ResolvedView list = resolve(ForEach(items, [](const Item& i) { return i.id; },
                                        [](const Item& i) { return Text(Verbatim(i.title)); }),
                                {});
    ASSERT_EQ(list.children.size(), 3u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(list.children[i].id, items[i].id);
        EXPECT_EQ(list.children[i].as<node::Text>()->string, items[i].title);
    }
    // An id need not be a string: the integer 5 becomes the text "5".
    ResolvedView numbered = resolve(ForEach(std::vector<int>{4, 5}, [](int i) { return i; }, [](int) { return Spacer(); }), {});
    EXPECT_EQ(numbered.children.at(1).id, "5");
}

TEST(Resolve, AlignmentGuidesAreDataComputedFromTheViewsDimensions) {
    ResolvedView v = resolve(HStack({Spacer()}).alignmentGuide(VerticalAlignment::firstTextBaseline, ViewDimensions::height / 2 + 6), {});
    const auto* guide = v.as<node::AlignmentGuide>();
    ASSERT_NE(guide, nullptr);
    // The guide stays an expression until a size is supplied: 32 / 2 + 6 = 22, and the width of
    // 100 plays no part.
    EXPECT_DOUBLE_EQ(guide->value(Size{100, 32}), 22);
}

TEST(Resolve, ACompositeThatContainsItselfForeverIsRefused) {
    EXPECT_THROW(resolve(View(Endless{}), {}), ResolveError);
}
