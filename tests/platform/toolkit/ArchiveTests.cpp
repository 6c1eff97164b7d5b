/*
 * Checks that a resolved view tree survives the trip to JSON text and back, and that bad documents
 * are refused with a telling reason. The round-trip tests build a View, resolve it, archive the
 * result, read it back and compare. The refusal test goes the other way: it writes JSON by hand,
 * partly through the nested and withRoot helpers, and looks for a fragment of the expected message
 * in the reason. The helpers keep no state, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/archive/Archive.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"

using namespace toolkit;

namespace {

// A tree that uses every kind of node and every kind of value the archive carries.
View everyKindOfNode() {
    // Channels such as 247 / 255.0 have no short decimal form, so the tree compares equal after a
    // round trip only if numbers are written with enough digits. The same gradient is used twice
    // below, as a shape fill and as the container background.
    const LinearGradient gradient{{{{Color(247 / 255.0, 133 / 255.0, 58 / 255.0), 0.0},
                                    {Color(232 / 255.0, 89 / 255.0, 12 / 255.0), 0.55},
                                    {Color(217 / 255.0, 76 / 255.0, 8 / 255.0), 1.0}}},
                                  UnitPoint::top,
                                  UnitPoint::bottom};
    StrokeStyle ring;
    ring.lineWidth = 1.8;
    ring.lineCap = LineCap::round;
    ring.lineJoin = LineJoin::bevel;
    ring.dash = {2, 1.5};
    // Two ids give two rows, "Row 7f1c" and "Row 9a0e", each built by the second lambda given to
    // ForEach.
    std::vector<std::string> ids = {"7f1c", "9a0e"};
    return VStack(HorizontalAlignment::leading, 6,
                  {
                      HStack(VerticalAlignment::firstTextBaseline, 6,
                             {
                                 Text(LocalizedKey("Now")).font(Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title))),
                                 Text(LocalizedKey("%lld"), 3).font(Font::subheadline).foregroundStyle(Color::secondary),
                                 Spacer(0),
                                 HStack(VerticalAlignment::center, 8,
                                        {Link("nesk://add?from=widget",
                                              Image("nesk.add").font(Font::system(14, Font::Weight::bold)).frame(32, 32).background(Circle().fill(Color::white.opacity(0.16))).widgetAccentable())
                                             .accessibilityLabel(LocalizedKey("Add to Nesk"))})
                                     .alignmentGuide(VerticalAlignment::firstTextBaseline, ViewDimensions::height / 2 + 6),
                             }),
                      ForEach(ids, [](const std::string& id) { return id; },
                              [&](const std::string& id) {
                                  return HStack(VerticalAlignment::center, 10,
                                                {Circle().strokeBorder(Color::primary, ring).frame(18, 18),
                                                 Text(Verbatim("Row " + id)).lineLimit(1).privacySensitive(),
                                                 Spacer(4),
                                                 Text(Verbatim("Oct 13")).font(Font::footnote.weight(Font::Weight::medium)).layoutPriority(1)})
                                      .accessibilityElement(AccessibilityChildBehavior::combine);
                              }),
                      Label(LocalizedKey("Talk"), SystemName("mic.fill")).minimumScaleFactor(0.7).lineLimit(std::nullopt),
                      Text(Verbatim("Zażółć gęślą jaźń — שלום — 🎙️")).padding(EdgeInsets{1, 2, 3, 4}),
                      ContainerRelativeShape().fill(gradient).frame(FixedFrame{std::nullopt, 12, Alignment::bottomTrailing}),
                      Rectangle(),
                  })
        .frame(MaxWidth(infinity), MaxHeight(infinity), Alignment::topLeading)
        .accessibilityAddTraits(AccessibilityTraits::isButton | AccessibilityTraits::isHeader)
        .widgetURL("nesk://talk?from=widget")
        .containerBackground(gradient);
}

// Builds a document whose tree is exactly the given number of levels deep, to probe the depth
// limit from both sides.
std::string nested(int levels) {
    nlohmann::json node = {{"type", "spacer"}};
    // The loop starts at 1 because the spacer is already one level: nested(1) is the bare spacer
    // and nested(3) is two paddings around it. Each pass wraps the tree so far as the only child
    // of a new padding.
    for (int i = 1; i < levels; ++i) node = {{"type", "padding"}, {"insets", {{"top", 0}, {"leading", 0}, {"bottom", 0}, {"trailing", 0}}}, {"nodes", {node}}};
    return nlohmann::json{{"format", "toolkit-view"}, {"version", 1}, {"root", node}}.dump();
}

// The root is spliced in as raw text and not parsed here, so the caller must pass complete JSON if
// the whole document is to be well formed.
std::string withRoot(const std::string& root) { return R"({"format":"toolkit-view","version":1,"root":)" + root + "}"; }

}  // namespace

TEST(Archive, RoundTripKeepsEveryNodeAndValue) {
    const ResolvedView original = resolve(everyKindOfNode(), {});
    const std::string text = archive(original);
    const ResolvedView back = unarchive(text).value();
    EXPECT_EQ(back, original);
    // Archiving the restored tree must give the same text byte for byte, so the output is
    // repeatable and can itself be compared.
    EXPECT_EQ(archive(back), text);

    const auto document = nlohmann::json::parse(text);
    EXPECT_EQ(document["format"], "toolkit-view");
    EXPECT_EQ(document["version"], 1);
    // The last modifier applied is the outermost node. containerBackground ends the chain in
    // everyKindOfNode, so it becomes the root.
    EXPECT_EQ(document["root"]["type"], "containerBackground");
    // Reading from an already parsed document must agree with reading from text.
    EXPECT_EQ(unarchiveJSON(document), original);
}

TEST(Archive, RoundTripKeepsExactChannelsAndUnboundedFrames) {
    // JSON has no number for infinity, so an unbounded width or height needs a spelling of its own
    // that reads back as infinity.
    const ResolvedView original = resolve(Rectangle().fill(Color(19 / 255.0, 18 / 255.0, 16 / 255.0)).frame(Frame::fill()), {});
    const ResolvedView back = unarchive(archive(original)).value();
    // The frame is applied last and is therefore the root, with the shape as its first child.
    const auto& frame = *back.as<node::Frame>();
    EXPECT_EQ(*frame.maxWidth, infinity);
    EXPECT_EQ(*frame.maxHeight, infinity);
    // The comparison is exact. A channel rounded to 0.0745 on the way would fail, since 19 / 255
    // is 0.074509 and so on.
    EXPECT_EQ(std::get<Color>(*back.children.at(0).as<node::Shape>()->style).red, 19 / 255.0);
}

TEST(Archive, RefusesWhatItCannotTake) {
    struct Case {
        const char* what;
        std::string input;
        // A fragment the reason must contain, not the whole message.
        const char* mentions;
    };
    const std::string spacer = R"({"type":"spacer"})";
    std::string manyNodes;
    {
        nlohmann::json children = nlohmann::json::array();
        // The root group and its 10,001 children make 10,002 nodes. The tree is only two levels
        // deep and about 170 KB long, so neither the depth limit nor the size limit can be what
        // refuses it.
        for (int i = 0; i < 10'001; ++i) children.push_back({{"type", "group"}});
        manyNodes = nlohmann::json{{"format", "toolkit-view"}, {"version", 1}, {"root", {{"type", "group"}, {"nodes", children}}}}.dump();
    }
    // Each input should trip one particular check. The 200,000 brackets stay well under 1 MiB, so
    // nesting and not size must be reported. In the last case the string alone is 1,048,576 bytes,
    // and the JSON around it takes the input over the limit. The case with brackets inside a
    // string also holds an escaped quote, and must be refused for its "nodes" value of 7, not for
    // nesting.
    const std::vector<Case> cases = {
        {"empty input", "", "malformed JSON"},
        {"truncated JSON", R"({"format":"toolkit-view","version":1,"root":{"type")", "malformed JSON"},
        {"not an object", "[1,2,3]", "expected a JSON object"},
        {"another format", R"({"format":"other","version":1,"root":{"type":"spacer"}})", "not a \"toolkit-view\""},
        {"a later version", R"({"format":"toolkit-view","version":2,"root":{"type":"spacer"}})", "version"},
        {"no root", R"({"format":"toolkit-view","version":1})", "missing \"root\""},
        {"unknown node type", withRoot(R"({"type":"marquee"})"), "unknown node type \"marquee\""},
        {"node without type", withRoot(R"({"string":"x"})"), "missing \"type\""},
        {"wrong field type", withRoot(R"({"type":"text","string":42})"), "root.string: expected a string"},
        {"unknown enumeration", withRoot(R"({"type":"stack","axis":"diagonal","alignment":"center"})"), "unknown value \"diagonal\""},
        {"negative length", withRoot(R"({"type":"spacer","minLength":-1})"), "at least 0"},
        {"unbounded where not allowed", withRoot(R"({"type":"spacer","minLength":"infinity"})"), "expected a number"},
        {"scale factor out of range", withRoot(R"({"type":"minimumScaleFactor","factor":0,"nodes":[)" + spacer + "]}"), "factor"},
        {"modifier without its subject", withRoot(R"({"type":"lineLimit","limit":1})"), "1 child node(s), not 0"},
        {"leaf with children", withRoot(R"({"type":"text","string":"x","nodes":[)" + spacer + "]}"), "0 child node(s), not 1"},
        {"children not an array", withRoot(R"({"type":"group","nodes":{}})"), "expected an array"},
        {"bad colour", withRoot(R"({"type":"shape","shape":"circle","drawing":"fill","style":{"color":{"kind":"rgb","opacity":1}}})"), "missing \"red\""},
        {"error deep inside", withRoot(R"({"type":"group","nodes":[{"type":"spacer"},{"type":"text"}]})"), "root.nodes[1]: missing \"string\""},
        {"65 levels of views", nested(65), "deeper than 64"},
        {"deeply nested JSON", std::string(100'000, '[') + std::string(100'000, ']'), "nested deeper"},
        {"brackets inside strings do not count", withRoot(R"({"type":"text","string":"[[[[\"{{{{","nodes":7})"), "expected an array"},
        {"more than 10,000 nodes", manyNodes, "more than 10000 nodes"},
        {"more than 1 MiB", withRoot(R"({"type":"text","string":")" + std::string(1 << 20, 'x') + "\"}"), "larger than"},
    };
    for (const auto& c : cases) {
        const auto read = unarchive(c.input);
        // An accepted input ends the test at once, because there is no refusal to read a reason
        // from. A wrong reason only records a failure, and the remaining cases still run.
        ASSERT_FALSE(read) << c.what << ": accepted";
        EXPECT_NE(read.reason().find(c.mentions), std::string::npos) << c.what << ": " << read.reason();
    }
    // Counterpart of the 65-level case: 64 levels must be accepted, which pins the limit to
    // exactly 64.
    const auto deepest = unarchive(nested(64));
    EXPECT_TRUE(deepest) << deepest.reason();
}
