// The desktop model's edits and refusals, with the catalog and outputs a host would give it: no toolkit,
// no bus. Sizes in points as the desktop's widgets have them: small 170 x 170, medium 364 x 170.
#include "DesktopModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace widgethost::desktop;
using toolkit::WidgetFamily;
using widgetkit::wire::WidgetMember;

const std::vector<WidgetMember> catalog{
    {"com.example.now", "Now", "What is next", {WidgetFamily::systemSmall, WidgetFamily::systemMedium}},
    {"com.example.add", "Add", "Add a to-do", {WidgetFamily::systemSmall}},
};
const std::vector<ArrangedOutput> outputs{{"HEADLESS-1", 800, 600}, {"HEADLESS-2", 640, 480}};

DesktopModel emptyDesktop() {
    DesktopDocument document;
    document.widgets.emplace();
    DesktopModel model(document);
    model.setCatalog(catalog);
    model.setOutputs(outputs);
    return model;
}

struct Spot {
    std::string output;
    double x, y;
    friend bool operator==(const Spot&, const Spot&) = default;
};

Spot spotOf(const DesktopModel& model, const std::string& id) {
    const auto* widget = model.widget(id);
    EXPECT_NE(widget, nullptr);
    EXPECT_EQ(widget->place.anchor, Anchor::topLeft);
    return widget ? Spot{widget->place.output, widget->place.x, widget->place.y} : Spot{};
}

TEST(DesktopModel, AddsEachWidgetAtTheFirstFreeSpotRowByRowFromTheTopLeft) {
    // On the 800 x 600 output, 16 points from the edges and from each other, on an 8-point grid:
    //   +----------------------------------+
    //   | [1 ]  [2 ]  [3 ]  [4 ]           |   x = 16, 208, 400, 592 (592 + 170 = 762 <= 784)
    //   | [5 medium  ]                     |   y = 208: the first row holds no more
    //   +----------------------------------+
    DesktopModel model = emptyDesktop();
    const std::vector<Spot> expected{{"", 16, 16}, {"", 208, 16}, {"", 400, 16}, {"", 592, 16}, {"", 16, 208}};
    const std::vector<WidgetFamily> families{WidgetFamily::systemSmall, WidgetFamily::systemSmall, WidgetFamily::systemSmall,
                                             WidgetFamily::systemSmall, WidgetFamily::systemMedium};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto id = model.add("com.example.now", families[i], "");
        ASSERT_TRUE(id) << id.reason();
        EXPECT_EQ(spotOf(model, *id), expected[i]) << "widget " << i + 1;
    }
    // Another output is searched on its own; a widget moved onto a spot is avoided there.
    const auto other = model.add("com.example.add", WidgetFamily::systemSmall, "HEADLESS-2");
    ASSERT_TRUE(other);
    EXPECT_EQ(spotOf(model, *other), (Spot{"HEADLESS-2", 16, 16}));
    ASSERT_TRUE(model.move(*other, Place{"HEADLESS-2", Anchor::topLeft, 100, 100}));
    const auto next = model.add("com.example.add", WidgetFamily::systemSmall, "HEADLESS-2");
    ASSERT_TRUE(next);
    EXPECT_EQ(spotOf(model, *next), (Spot{"HEADLESS-2", 288, 16}));  // 100 + 170 + 16 = 286: the grid's 288

    // The controls' strip's corner is kept free: 200 x 80 at 584, 16 on the first output; the fourth widget
    // goes below it, 16 points apart (16 + 80 + 16 = 112), the first row with room.
    DesktopModel withStrip = emptyDesktop();
    withStrip.setReserved(ArrangedSize{200, 80});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(withStrip.add("com.example.add", WidgetFamily::systemSmall, ""));
    const auto fourth = withStrip.add("com.example.add", WidgetFamily::systemSmall, "");
    ASSERT_TRUE(fourth);
    EXPECT_EQ(spotOf(withStrip, *fourth), (Spot{"", 592, 112}));
}

TEST(DesktopModel, RefusesAnEditItCannotMakeSayingWhyAndChangesNothing) {
    DesktopModel model = emptyDesktop();
    const std::string id = model.add("com.example.now", WidgetFamily::systemSmall, "").value();
    const auto before = model.widgets();
    int changes = 0;
    model.listen([&](const DesktopChange&) { ++changes; });
    const double nan = std::numeric_limits<double>::quiet_NaN(), infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        Edit<void> result;
        Refusal::Kind kind;
        const char* reason;
    } cases[] = {
        {"an unknown kind", model.add("com.example.none", WidgetFamily::systemSmall, "").failure(), Refusal::Kind::unknownKind,
         "the extension offers no widget of kind \"com.example.none\""},
        {"a family the kind lacks", model.add("com.example.add", WidgetFamily::systemLarge, "").failure(), Refusal::Kind::unknownFamily,
         "com.example.add is not offered in the large family (it is in small)"},
        {"an output that is not there", model.add("com.example.now", WidgetFamily::systemSmall, "DP-7").failure(), Refusal::Kind::unknownOutput,
         "no output is named DP-7 (there are HEADLESS-1 and HEADLESS-2)"},
        {"an unknown id", model.remove("0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F"), Refusal::Kind::unknownWidget, "no widget has the id 0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F"},
        {"a move of an unknown id", model.move("nobody", Place{}), Refusal::Kind::unknownWidget, "no widget has the id nobody"},
        {"a resize to a family the kind lacks", model.resize(id, WidgetFamily::systemExtraLarge), Refusal::Kind::unknownFamily,
         "com.example.now is not offered in the extra-large family (it is in small and medium)"},
        {"NaN", model.move(id, Place{"", Anchor::topLeft, nan, 16}), Refusal::Kind::badPlace, "x and y must be numbers of points from -16384 to 16384"},
        {"infinity", model.move(id, Place{"", Anchor::topLeft, 16, -infinity}), Refusal::Kind::badPlace, "x and y must be numbers of points from -16384 to 16384"},
        {"off the output", model.move(id, Place{"HEADLESS-2", Anchor::topLeft, 640, 16}), Refusal::Kind::badPlace,
         "640, 16 from top-left is off HEADLESS-2 (640 x 480 points)"},
        {"off the output from the other corner", model.move(id, Place{"", Anchor::bottomRight, -200, 0}), Refusal::Kind::badPlace,
         "-200, 0 from bottom-right is off HEADLESS-1 (800 x 600 points)"},
        {"a move onto an output that is not there", model.move(id, Place{"DP-7", Anchor::topLeft, 16, 16}), Refusal::Kind::unknownOutput,
         "no output is named DP-7 (there are HEADLESS-1 and HEADLESS-2)"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result) << c.what;
        EXPECT_EQ(c.result.failure().kind, c.kind) << c.what;
        EXPECT_EQ(c.result.reason(), c.reason) << c.what;
    }
    EXPECT_EQ(model.widgets(), before);
    EXPECT_EQ(changes, 0);

    // Partly off is a place all the same: the arrangement shows the widget inside.
    EXPECT_TRUE(model.move(id, Place{"", Anchor::topLeft, 700, 16}));

    // 64 widgets at most.
    while (model.widgets().size() < 64) ASSERT_TRUE(model.add("com.example.add", WidgetFamily::systemSmall, "", Place{}));
    const auto full = model.add("com.example.add", WidgetFamily::systemSmall, "", Place{});
    ASSERT_FALSE(full);
    EXPECT_EQ(full.failure().kind, Refusal::Kind::full);
    EXPECT_EQ(full.reason(), "64 widgets are placed already, as many as the desktop holds: remove one first");
}

TEST(DesktopModel, MovesResizesAndRemovesAndUndoesTheLastFiftyEdits) {
    DesktopModel model = emptyDesktop();
    std::vector<DesktopChange> changes;
    model.listen([&](const DesktopChange& change) { changes.push_back(change); });
    const std::string id = model.add("com.example.now", WidgetFamily::systemSmall, "").value();
    ASSERT_TRUE(model.move(id, Place{"HEADLESS-2", Anchor::bottomRight, 24, 24}));
    ASSERT_TRUE(model.resize(id, WidgetFamily::systemMedium));
    EXPECT_EQ(*model.widget(id), (WidgetInstance{id, "com.example.now", WidgetFamily::systemMedium, Place{"HEADLESS-2", Anchor::bottomRight, 24, 24}}));
    ASSERT_TRUE(model.remove(id));
    EXPECT_TRUE(model.widgets().empty());
    const std::vector<DesktopChange::Kind> kinds{DesktopChange::Kind::added, DesktopChange::Kind::moved, DesktopChange::Kind::resized,
                                                 DesktopChange::Kind::removed};
    ASSERT_EQ(changes.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(changes[i].kind, kinds[i]);
        EXPECT_EQ(changes[i].id, id);
    }
    // Back through each edit: the widget returns, medium, then small, then where it was added, then goes.
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(model.widget(id)->family, WidgetFamily::systemMedium);
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(model.widget(id)->family, WidgetFamily::systemSmall);
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(model.widget(id)->place, (Place{"", Anchor::topLeft, 16, 16}));
    ASSERT_TRUE(model.undo());
    EXPECT_TRUE(model.widgets().empty());
    EXPECT_EQ(changes.back().kind, DesktopChange::Kind::replaced);
    EXPECT_EQ(model.undo().reason(), "nothing to undo");

    // Sixty moves: the last fifty are taken back, and no more.
    const std::string moved = model.add("com.example.add", WidgetFamily::systemSmall, "").value();
    for (int i = 1; i <= 60; ++i) ASSERT_TRUE(model.move(moved, Place{"", Anchor::topLeft, 16.0 + i, 16}));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(model.undo()) << i;
    EXPECT_EQ(model.widget(moved)->place.x, 16.0 + 10);
    EXPECT_FALSE(model.undo());
}

// A widget placed on an output remembers the monitor it is (its description), so that the arrangement can
// find it on another connector; a place on "the first output" names none.
TEST(DesktopModel, RemembersTheMonitorOfTheOutputAWidgetIsPlacedOn) {
    DesktopModel model = emptyDesktop();
    model.setOutputs({{"HEADLESS-1", 800, 600, "Acme Vista 27"}, {"HEADLESS-2", 640, 480, "Acme Vista 24"}});
    const std::string id = model.add("com.example.now", WidgetFamily::systemSmall, "HEADLESS-2").value();
    EXPECT_EQ(model.widget(id)->place.outputDescription, "Acme Vista 24");
    ASSERT_TRUE(model.move(id, Place{"HEADLESS-1", Anchor::topLeft, 16, 16}));
    EXPECT_EQ(model.widget(id)->place.outputDescription, "Acme Vista 27");
    ASSERT_TRUE(model.move(id, Place{"", Anchor::topLeft, 16, 16}));
    EXPECT_EQ(model.widget(id)->place.outputDescription, "");
    EXPECT_EQ(model.document().widgets->at(0).place, (Place{"", Anchor::topLeft, 16, 16, ""}));
}

TEST(DesktopModel, KeepsWidgetsTheExtensionNoLongerOffersAndPlacesEveryWidgetWithoutAList) {
    DesktopDocument document;
    document.widgets = std::vector<WidgetInstance>{
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "com.example.gone", WidgetFamily::systemSmall, Place{}},
        {"0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F", "com.example.add", WidgetFamily::systemMedium, Place{}},
        {"1B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F", "com.example.add", WidgetFamily::systemSmall, Place{}},
    };
    DesktopModel model(document);
    model.setCatalog(catalog);
    ASSERT_EQ(model.widgets().size(), 3u);
    EXPECT_FALSE(model.available(model.widgets()[0]));  // a kind it stopped offering
    EXPECT_FALSE(model.available(model.widgets()[1]));  // a family it dropped
    EXPECT_TRUE(model.available(model.widgets()[2]));
    EXPECT_EQ(model.document().widgets, document.widgets);

    // No list: every kind in each of its families, each with an id of its own.
    DesktopModel every{DesktopDocument{}};
    EXPECT_TRUE(every.widgets().empty());
    EXPECT_FALSE(every.document().widgets.has_value());
    every.setCatalog(catalog);
    ASSERT_EQ(every.widgets().size(), 3u);
    EXPECT_EQ(every.widgets()[1].kind, "com.example.now");
    EXPECT_EQ(every.widgets()[1].family, WidgetFamily::systemMedium);
    EXPECT_NE(every.widgets()[0].id, every.widgets()[1].id);
    DesktopModel again{DesktopDocument{}};
    again.setCatalog(catalog);
    EXPECT_EQ(again.widgets(), every.widgets());  // the same ids each time, until a file keeps them

    // Without outputs (the file edited without a host), a name is taken as given, at its top-left.
    DesktopModel offline = emptyDesktop();
    offline.setOutputs({});
    const auto id = offline.add("com.example.now", WidgetFamily::systemSmall, "DP-7");
    ASSERT_TRUE(id) << id.reason();
    EXPECT_EQ(spotOf(offline, *id), (Spot{"DP-7", 16, 16}));
}

}  // namespace
