// desktop.json's forms: the host's own, with a version and ids, and the earlier forms it still reads.
#include "DesktopDocument.hpp"

#include "foundation/UUID.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using widgethost::desktop::Anchor;
using widgethost::desktop::DesktopDocument;
using widgethost::desktop::Place;
using widgethost::desktop::WidgetInstance;
using toolkit::WidgetFamily;

// This id is also spelled out in the expected reason for a repeated id further down, so changing
// it here means changing that message as well.
constexpr const char* id1 = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr const char* id2 = "0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F";

// One text serves as both the input and the expected output, so the comparison at the end also
// fixes the order of the keys, the two-space indent and the final newline.
TEST(DesktopDocument, ReadsTheCurrentFormAndWritesItBackAsItWas) {
    // The raw string is broken off around each id to splice it in. The first widget names an
    // output and its description; the second has neither, so the round trip also shows that empty
    // ones are left out rather than written as empty strings.
    const std::string text = std::string(R"({
  "version": 2,
  "rendering": "accented",
  "widgets": [
    {
      "id": ")") + id1 + R"(",
      "kind": "com.example.clock",
      "family": "medium",
      "output": "DP-1",
      "outputDescription": "Acme Vista 27",
      "anchor": "bottom-right",
      "x": 24,
      "y": 40.5
    },
    {
      "id": ")" + id2 + R"(",
      "kind": "com.example.clock",
      "family": "small",
      "anchor": "center",
      "x": -10,
      "y": 0
    }
  ]
}
)";
    const auto document = DesktopDocument::parse(text);
    ASSERT_TRUE(document) << document.reason();
    EXPECT_FALSE(document->earlierForm);
    EXPECT_EQ(document->rendering, toolkit::WidgetRenderingMode::accented);
    // A widget without an output reads as one with an empty output name and no description, as the
    // second entry has it.
    const std::vector<WidgetInstance> expected{
        {id1, "com.example.clock", WidgetFamily::systemMedium, Place{"DP-1", Anchor::bottomRight, 24, 40.5, "Acme Vista 27"}},
        {id2, "com.example.clock", WidgetFamily::systemSmall, Place{"", Anchor::center, -10, 0}},
    };
    EXPECT_EQ(document->widgets, expected);
    EXPECT_EQ(document->text(), text);
}

TEST(DesktopDocument, ReadsEarlierFormsGivingEachWidgetAnIdAndItsMarginAsItsOffset) {
    // A margin holds a widget off the edges its anchor holds to; on a centred axis the offset is 0.
    const struct {
        const char* text;
        // The place the margin turns into. A margin of 30 at the top gives 0, 30, since x is
        // centred there and only y is held to an edge; at the bottom-right, 24 gives 24, 24.
        // Without a margin it is 16, so the left anchor gives 16, 0, and without an anchor the
        // widget is at the top-left.
        Place place;
    } cases[] = {
        {R"([{"kind": "k", "family": "small"}])", {"", Anchor::topLeft, 16, 16}},
        {R"([{"kind": "k", "family": "small", "output": "DP-1", "anchor": "bottom-right", "margin": 24}])", {"DP-1", Anchor::bottomRight, 24, 24}},
        {R"([{"kind": "k", "family": "small", "anchor": "top", "margin": 30}])", {"", Anchor::top, 0, 30}},
        {R"([{"kind": "k", "family": "small", "anchor": "center", "margin": 0}])", {"", Anchor::center, 0, 0}},
        {R"({"widgets": [{"kind": "k", "family": "small", "anchor": "left"}], "rendering": "vibrant"})", {"", Anchor::left, 16, 0}},
    };
    for (const auto& c : cases) {
        const auto document = DesktopDocument::parse(c.text);
        ASSERT_TRUE(document) << c.text << ": " << document.reason();
        // Both a bare list and an object without a version count as earlier forms.
        EXPECT_TRUE(document->earlierForm) << c.text;
        // Stops here unless there is exactly one widget, as front() on an empty list is undefined.
        ASSERT_EQ(document->widgets->size(), 1u) << c.text;
        const auto& widget = document->widgets->front();
        EXPECT_EQ(widget.place, c.place) << c.text;
        // The text has no id, so parsing made this one. It has to be a UUID, because the current
        // form refuses any other id and the text written below could not be read back.
        EXPECT_TRUE(foundation::UUID::parse(widget.id)) << widget.id;
        // Read again, the same widget has the same id: one can be named before any is stored.
        EXPECT_EQ(DesktopDocument::parse(c.text)->widgets, document->widgets) << c.text;
        // Written in the current form, it reads back the same, ids and all.
        const auto again = DesktopDocument::parse(document->text());
        ASSERT_TRUE(again) << again.reason();
        EXPECT_EQ(again->widgets, document->widgets) << c.text;
        EXPECT_EQ(again->rendering, document->rendering) << c.text;
    }
    // Two widgets read from an earlier form have ids of their own.
    const auto two = DesktopDocument::parse(R"([{"kind": "k", "family": "small"}, {"kind": "k", "family": "small"}])");
    ASSERT_TRUE(two);
    // The two entries are identical, so an id cannot come from the kind, family and place alone;
    // yet it must come out the same on each reading, as checked above.
    EXPECT_NE((*two->widgets)[0].id, (*two->widgets)[1].id);
    // An object without widgets is every widget.
    const auto every = DesktopDocument::parse(R"({"rendering": "accented"})");
    ASSERT_TRUE(every);
    // No list is not the same as an empty one: the model fills a missing list from its catalog,
    // while an empty list stays an empty desktop.
    EXPECT_FALSE(every->widgets.has_value());
}

TEST(DesktopDocument, RefusesWhatItCannotUseNamingWhatIsWrong) {
    // The members of a valid entry without its braces, so that a case can append the one member
    // that is wrong, or use the entry twice to repeat its id.
    const std::string widget = std::string(R"("id": ")") + id1 + R"(", "kind": "k", "family": "small")";
    const struct {
        // A std::string, unlike the table above, because some cases are joined at run time and a
        // pointer into such a temporary would dangle.
        std::string text;
        // Compared whole, so the wording counts. Widgets are numbered from 1, and a repeated id is
        // reported at the later of the two.
        const char* reason;
    } cases[] = {
        {"nonsense", "not a JSON list of widgets, nor an object with one"},
        {R"({"version": 3, "widgets": []})", "written by a newer host (version 3; this host reads 2)"},
        {R"({"version": "2", "widgets": []})", "the version must be 2"},
        {R"({"version": 2, "widgets": [{"kind": "k", "family": "small"}]})", "widget 1: needs its \"id\""},
        {R"({"version": 2, "widgets": [{"id": "not-a-uuid", "kind": "k", "family": "small"}]})",
         "widget 1: the id must be a UUID (36 characters: 8-4-4-4-12 hexadecimal digits)"},
        {R"({"version": 2, "widgets": [{)" + widget + "}, {" + widget + "}]}", "widget 2: its id 6F9619FF-8B86-D011-B42D-00C04FC964FF is another widget's too"},
        {R"({"version": 2, "widgets": [{)" + widget + R"(, "x": 20000}]})", "widget 1: \"x\" must be a number of points from -16384 to 16384"},
        {R"({"version": 2, "widgets": [{)" + widget + R"(, "y": "16"}]})", "widget 1: \"y\" must be a number of points from -16384 to 16384"},
        {R"({"version": 2, "widgets": [{)" + widget + R"(, "x": 1, "margin": 4}]})", "widget 1: takes \"margin\" or \"x\" and \"y\", not both"},
        {R"([{"kind": "k", "family": "huge"}])", "widget 1: the family must be small, medium, large or extra-large, not \"huge\""},
        {R"([{"kind": "k", "family": "small", "anchor": "middle"}])",
         "widget 1: the anchor must be top-left, top, top-right, left, center, right, bottom-left, bottom or bottom-right"},
        {R"([{"kind": "k", "family": "small", "margin": -1}])", "widget 1: the margin must be a number of points from 0 to 1000"},
        {R"([{"kind": "", "family": "small"}])", "widget 1: the kind must be 1 to 256 characters"},
        {R"({"widgets": [], "colour": "red"})", "unknown setting \"colour\" (there are \"version\", \"widgets\" and \"rendering\")"},
    };
    for (const auto& c : cases) {
        const auto document = DesktopDocument::parse(c.text);
        ASSERT_FALSE(document) << c.text;
        EXPECT_EQ(document.reason(), c.reason) << c.text;
    }
    // 65 entries, one past the limit, each valid by itself, so that only their number can be
    // refused.
    std::string many = "[";
    for (int i = 0; i < 65; ++i) many += std::string(i ? "," : "") + R"({"kind": "k", "family": "small"})";
    EXPECT_EQ(DesktopDocument::parse(many + "]").reason(), "more than 64 widgets");
}

}  // namespace
