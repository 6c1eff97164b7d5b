// The live host's widgets on a real compositor: a headless sway, run by the user nobody when the tests run
// as root (sway refuses root), from a tree installed for the test (a build folder may not be readable by
// that user). What grim shoots of the output must be what `render` draws of the same widget, at the
// output's scale, over the wallpaper; what AT-SPI reads of it must be what `a11y` lists.

#include "foundation/Process.hpp"

#include "SurfaceSession.hpp"

#include "support/PictureComparison.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace surfacetest;

// Where the host last (or, with first, first) said it showed the controls' strip, in points; nothing when
// it never did.
struct StripShown {
    int width = 0, height = 0, x = 0, y = 0;
};
std::optional<StripShown> stripShown(const std::string& log, bool first = false) {
    const auto at = first ? log.find("the controls (") : log.rfind("the controls (");
    StripShown strip;
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at, "the controls (%d x %d points at %d, %d)", &strip.width, &strip.height, &strip.x, &strip.y) != 4)
        return std::nullopt;
    return strip;
}


// The columns that hold ink of a control button's title: the line below its 28-point image, inside the
// 92 x 68 button at (x, y) (pixels at scale 1), where a column's colour stands apart from the button's;
// from the first such column on.
std::vector<bool> titleColumns(const Picture& picture, int x, int y) {
    const std::uint32_t button = picture.at(x + 2, y + 50);
    std::vector<bool> columns;
    for (int column = x + 2; column < x + 90; ++column) {
        bool inked = false;
        for (int row = y + 44; row < y + 60 && !inked; ++row) inked = std::abs(channel(picture.at(column, row), 8) - channel(button, 8)) > 80;
        if (inked || !columns.empty()) columns.push_back(inked);
    }
    while (!columns.empty() && !columns.back()) columns.pop_back();
    return columns;
}

// The strip's first button sets its title in the face `render` of the add control draws it in (the host's
// Inter, named by the strip), whatever face the display's toolkit settings would give: as wide, its
// letters and the gaps between them in the same columns but for a few.
// `first`: where the host first showed the strip (the shot was taken then), else where it last did.
void expectTheStripsTitleAsRenderDrawsIt(const std::filesystem::path& session, const Picture& shot, bool first) {
    const auto strip = stripShown(testsupport::readFile(session / "host.log"), first);
    ASSERT_TRUE(strip);
    const Picture control = picture(session / "ref-control.png");
    ASSERT_EQ(control.width, 92);
    ASSERT_EQ(control.height, 68);
    const auto drawn = titleColumns(control, 0, 0);
    const auto shown = titleColumns(shot, strip->x + 12, strip->y + 12);
    EXPECT_GT(drawn.size(), 40u) << "\"Add to Nesk\" at 11 points";
    EXPECT_NEAR(static_cast<double>(shown.size()), static_cast<double>(drawn.size()), 1);
    std::size_t apart = 0;
    for (std::size_t i = 0; i < std::max(drawn.size(), shown.size()); ++i)
        apart += (i < drawn.size() && drawn[i]) != (i < shown.size() && shown[i]);
    EXPECT_LE(apart, 3u) << "columns inked in one and not the other";
}

// The display server killed at the session's end: the host's own words, and a failure status for the
// session's service manager to start it again.
void expectEndedWithTheDisplay(const std::filesystem::path& session) {
    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_EQ(occurrences(log, "the display has gone"), 1u) << log;
    EXPECT_EQ(numberIn(session / "host-status"), 1) << log;
}

// One session, in steps: the shots at scale 1 and 2, after a publish and after the desktop turns dark,
// then what a screen reader reads and does.
TEST(DesktopSurface, ShowsTheWidgetAsRenderDrawsItFollowsTheDesktopAndReadsAsA11yListsIt) {
    const Session run("appearance");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();

    const struct {
        const char* step;
        const char* shot;
        const char* widget;
        int scale;
    } steps[] = {
        {"on a scale-1 output", "shot-1.png", "ref-1.png", 1},
        {"once the output's scale is 2", "shot-2.png", "ref-2.png", 2},
        {"after a new snapshot is written without a reload: unchanged", "shot-2-written.png", "ref-2.png", 2},
        {"after a new snapshot is published", "shot-3.png", "ref-3.png", 2},
        {"once the desktop's portal says it is dark", "shot-4.png", "ref-4.png", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const Picture shot = picture(session / step.shot);
        const Picture widget = picture(session / step.widget);
        ASSERT_FALSE(shot.pixels.empty());
        ASSERT_FALSE(widget.pixels.empty());
        // The output is 800 x 600 pixels; the widget sits 16 points from its top-left corner.
        const int at = 16 * step.scale;
        ASSERT_LE(at + widget.width, shot.width);
        ASSERT_LE(at + widget.height, shot.height);
        const std::uint32_t wallpaper = shot.at(shot.width - 1, shot.height - 1);
        EXPECT_LE(differingFromWidget(shot, widget, at, at, wallpaper), fewPixelsOf(widget));
        // The rounded corner shows the wallpaper, not black; beside the widget there is only the wallpaper.
        EXPECT_TRUE(sameColour(shot.at(at, at), wallpaper));
        EXPECT_TRUE(sameColour(shot.at(at + widget.width + 4, at + 4), wallpaper));
    }
    expectTheStripsTitleAsRenderDrawsIt(session, picture(session / "shot-1.png"), true);
    // A screen reader finds a panel named after the widget holding the elements `a11y` lists, in order,
    // links and buttons as such; invoking the add link's action opened its deep link with nesk-app.
    const auto read = nlohmann::json::parse(testsupport::readFile(session / "a11y.json"), nullptr, false);
    const auto expected = nlohmann::json::parse(testsupport::readFile(session / "a11y-expected.json"), nullptr, false);
    ASSERT_TRUE(read.is_array() && read.size() == 2) << read.dump();
    const auto panelNamed = [&](const std::string& name) {
        for (const auto& panel : read)
            if (panel["panel"] == name) return panel;
        return nlohmann::json::object();
    };
    const auto widget = panelNamed("Now");
    ASSERT_TRUE(expected.is_array());
    ASSERT_EQ(widget["elements"].size(), expected.size()) << read.dump();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string traits = expected[i]["traits"];
        const std::string role = traits == "link" ? "link" : traits == "button" ? "push button" : traits == "header" ? "heading" : traits == "image" ? "image" : "label";
        EXPECT_EQ(widget["elements"][i]["name"], expected[i]["label"]) << i;
        EXPECT_EQ(widget["elements"][i]["role"], role) << i;
    }
    EXPECT_TRUE(addLaunchLogged(session));
    // Beside it, the extension's two controls, then the strip's edit button, as push buttons.
    const auto controls = panelNamed("Controls");
    ASSERT_EQ(controls["elements"].size(), 3u) << read.dump();
    for (const auto& control : controls["elements"]) EXPECT_EQ(control["role"], "push button");
    EXPECT_EQ(controls["elements"][2]["name"], "Edit the desktop's widgets") << read.dump();

    // Once the output's scale is 2 (400 x 300 points), the controls' strip moved below the widget, where it
    // is shown: its middle is not the wallpaper.
    const std::string log = testsupport::readFile(session / "host.log");
    const auto strip = stripShown(log);
    ASSERT_TRUE(strip) << log;
    EXPECT_LE(strip->y + strip->height, 300) << log;
    const Picture atScale2 = picture(session / "shot-2.png");
    EXPECT_FALSE(sameColour(atScale2.at((strip->x + strip->width / 2) * 2, (strip->y + strip->height / 2) * 2),
                            atScale2.at(atScale2.width - 1, 0)))
        << log;

    // The new snapshot's rows, not the old ones: the two pictures at scale 2 differ.
    EXPECT_GT(testsupport::differingPixels(picture(session / "ref-2.png"), picture(session / "ref-3.png"), 8), 1000u);
}

// A widget placed on HEADLESS-2 at the bottom-right corner, 24 points in: on the first output while
// HEADLESS-2 is not there, and on HEADLESS-2 once it is created.
TEST(DesktopSurface, PlacesAWidgetOnItsOutputAtItsCornerAndMovesItWhenThatOutputComes) {
    const Session run("placement");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const Picture widget = picture(session / "ref-place.png");
    ASSERT_FALSE(widget.pixels.empty());

    const struct {
        const char* step;
        const char* shot;
        bool shown;
    } steps[] = {
        {"before HEADLESS-2 exists: on the first output (800 x 600)", "place-1.png", true},
        {"once HEADLESS-2 is created: there (640 x 480)", "place-2.png", true},
        {"meanwhile the first output shows only the wallpaper", "place-2-first.png", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const Picture shot = picture(session / step.shot);
        ASSERT_FALSE(shot.pixels.empty());
        const int x = shot.width - 24 - widget.width;
        const int y = shot.height - 24 - widget.height;
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        const std::uint32_t wallpaper = shot.at(0, 0);
        if (step.shown)
            EXPECT_LE(differingFromWidget(shot, widget, x, y, wallpaper), fewPixelsOf(widget));
        else
            EXPECT_TRUE(sameColour(shot.at(x + widget.width / 2, y + widget.height / 2), wallpaper));
    }
}

// The widget of id in what `widgets list --json` printed; null when it is not there.
nlohmann::json listedWidget(const std::filesystem::path& file, const std::string& id) {
    const auto listed = nlohmann::json::parse(testsupport::readFile(file), nullptr, false);
    if (listed.is_array())
        for (const auto& widget : listed)
            if (widget.value("id", "") == id) return widget;
    return nullptr;
}

// The desktop edited while the surface shows it: a medium Now widget added over the bus goes to the first
// free spot of the first output (800 x 600), its top-left corner 16 points in, and is shown there as
// `render` draws it; moved with MoveWidget to the bottom-left corner, 24 and 40 points in, it is shown
// there, and its old spot is the wallpaper again. Before that, a widget placed on HEADLESS-2 at the
// bottom-right corner, 24 points in, is shown there once HEADLESS-2 comes (640 x 480); when HEADLESS-2 goes
// for the host (unplugged), it is shown on the first output above the widget at home in that place, 16
// points apart (moving it never), and once it is back, at its place there again; desktop.json is byte for byte the same
// through the output's coming, its going and its return: nothing is written because of an output.
TEST(DesktopSurface, ShowsWidgetsAddedAndMovedOverTheBusAndAnOutputsWidgetAtItsPlaceWhenTheOutputComesBack) {
    const Session run("edits");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    const Picture widget = picture(session / "ref-edit.png");
    ASSERT_FALSE(widget.pixels.empty());

    // Where the widget's top-left corner is to be, in pixels (points: scale 1), from the corners the places
    // name: HEADLESS-1 is 800 x 600, HEADLESS-2 640 x 480.
    const int w = widget.width, h = widget.height;
    const struct {
        const char* step;
        const char* shot;
        int x, y;
    } steps[] = {
        {"once HEADLESS-2 has come: the widget at its corner there", "edit-back.png", 640 - 24 - w, 480 - 24 - h},
        {"added: at the first free spot", "edit-added.png", 16, 16},
        {"meanwhile the first widget stays at its corner", "edit-added.png", 800 - 24 - w, 600 - 24 - h},
        {"HEADLESS-2 gone: its widget above the other, 16 points apart", "edit-unplugged.png", 800 - 24 - w, 600 - 24 - h - 16 - h},
        {"and the other at its corner", "edit-unplugged.png", 800 - 24 - w, 600 - 24 - h},
        {"and the added one at its spot", "edit-unplugged.png", 16, 16},
        {"HEADLESS-2 back: the widget at its corner there again", "edit-replugged.png", 640 - 24 - w, 480 - 24 - h},
        {"moved: at the bottom-left corner", "edit-moved.png", 24, 600 - 40 - h},
        {"after the move too, the first at its corner", "edit-moved.png", 800 - 24 - w, 600 - 24 - h},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const Picture shot = picture(session / step.shot);
        ASSERT_FALSE(shot.pixels.empty());
        ASSERT_GE(step.x, 0);
        ASSERT_GE(step.y, 0);
        ASSERT_LE(step.x + w, shot.width);
        ASSERT_LE(step.y + h, shot.height);
        EXPECT_LE(differingFromWidget(shot, widget, step.x, step.y, 0xff204060u), fewPixelsOf(widget)) << log;
    }
    // The added widget's old spot shows the wallpaper once it has moved.
    const Picture moved = picture(session / "edit-moved.png");
    ASSERT_FALSE(moved.pixels.empty());
    EXPECT_TRUE(sameColour(moved.at(16 + widget.width / 2, 16 + widget.height / 2), 0xff204060u));

    // The file as the session wrote it, a list without ids: untouched while HEADLESS-2 came.
    const std::string away = testsupport::readFile(session / "desktop-away.json");
    ASSERT_FALSE(away.empty());
    EXPECT_EQ(away.front(), '[') << away;
    EXPECT_EQ(away.find("\"id\""), std::string::npos) << away;
    EXPECT_EQ(testsupport::readFile(session / "desktop-back.json"), away);
    // As the host wrote it for the add, with the ids: untouched while HEADLESS-2 went and came back.
    const std::string written = testsupport::readFile(session / "desktop-unplugged.json");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front(), '{') << written;
    EXPECT_EQ(occurrences(written, "\"id\""), 3u) << written;
    EXPECT_EQ(occurrences(written, "HEADLESS-2"), 1u) << written;
    EXPECT_EQ(testsupport::readFile(session / "desktop-replugged.json"), written);

    // What the desktop model keeps of the added widget: where it was added, then where it was moved.
    std::string id = testsupport::readFile(session / "added-id");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    ASSERT_FALSE(id.empty());
    const auto added = listedWidget(session / "list-added.json", id);
    ASSERT_TRUE(added.is_object()) << testsupport::readFile(session / "list-added.json");
    EXPECT_EQ(added["kind"], "com.brolt.nesk.widget.now");
    EXPECT_EQ(added["family"], "medium");
    EXPECT_EQ(added["anchor"], "top-left");
    EXPECT_EQ(added["x"], 16);
    EXPECT_EQ(added["y"], 16);
    const auto movedTo = listedWidget(session / "list-moved.json", id);
    ASSERT_TRUE(movedTo.is_object()) << testsupport::readFile(session / "list-moved.json");
    EXPECT_EQ(movedTo["output"], "HEADLESS-1");
    EXPECT_EQ(movedTo["anchor"], "bottom-left");
    EXPECT_EQ(movedTo["x"], 24);
    EXPECT_EQ(movedTo["y"], 40);
    // The widget of HEADLESS-2 kept its place throughout.
    const auto listed = nlohmann::json::parse(testsupport::readFile(session / "list-moved.json"), nullptr, false);
    ASSERT_TRUE(listed.is_array() && listed.size() == 3u) << listed.dump();
    EXPECT_EQ(listed[1]["output"], "HEADLESS-2");
    EXPECT_EQ(listed[1]["anchor"], "bottom-right");
    EXPECT_EQ(listed[1]["x"], 24);
    EXPECT_EQ(listed[1]["y"], 24);
}

// In the accented rendering the widget is drawn as `render --mode accented` draws it: tinted with a desktop
// blue while the desktop names no accent colour, and with the desktop's own once its portal names one. The
// portal's signals count only from the portal: the same signals from another client of the bus, broadcast
// or sent to the host's connections, change nothing.
TEST(DesktopSurface, TintsTheAccentedRenderingWithTheDesktopsAccentColour) {
    const Session run("accent");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_FALSE(testsupport::readFile(session / "forged-to").empty());
    EXPECT_EQ(occurrences(log, "the desktop's colour scheme is"), 0u) << log;
    EXPECT_EQ(occurrences(log, "the desktop's accent colour is #FF0000"), 0u) << log;
    EXPECT_EQ(occurrences(log, "the desktop's accent colour is #00BF00"), 1u) << log;
    for (const auto& [shotFile, widgetFile] : {std::pair{"accent-1.png", "ref-accent-1.png"}, std::pair{"accent-forged.png", "ref-accent-1.png"},
                                               std::pair{"accent-2.png", "ref-accent-2.png"}}) {
        SCOPED_TRACE(shotFile);
        const Picture shot = picture(session / shotFile);
        const Picture widget = picture(session / widgetFile);
        ASSERT_FALSE(shot.pixels.empty());
        ASSERT_FALSE(widget.pixels.empty());
        EXPECT_LE(differingFromWidget(shot, widget, 16, 16, shot.at(shot.width - 1, shot.height - 1)), fewPixelsOf(widget));
    }
    // The accent reached the picture: its buttons changed colour (the material is neutral whatever the accent).
    EXPECT_GT(testsupport::differingPixels(picture(session / "ref-accent-1.png"), picture(session / "ref-accent-2.png"), 8), 1000u);
}

// A real pointer on the compositor (a virtual pointer): a click on the add link opens its deep link, a click
// on a row opens nothing, a click beside the widgets or on a widget's transparent corner reaches the window
// below them, and the controls' first button presses the add control.
TEST(DesktopSurface, ARealClickOpensTheLinkPressesTheControlAndBesideTheWidgetsReachesTheWindowBelow) {
    const Session run("pointer");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_EQ(occurrences(log, ": opened nesk://add?from=widget"), 1u) << log;
    EXPECT_EQ(occurrences(log, ": opened "), 1u) << "the click on a row opened something:\n" << log;
    EXPECT_TRUE(addLaunchLogged(session));
    EXPECT_EQ(occurrences(log, "pressed com.brolt.nesk.control.add: ran "), 1u) << log;
    // Only the clicks on the widget's transparent corner and on the wallpaper went through to the window below.
    EXPECT_EQ(testsupport::readFile(session / "clicks.out"), "ready\nclick 17 17\nclick 400 500\n") << log;
}

// On X11 (an Xvfb screen, without a compositor, so what lies around the rounded corners is the black root
// window): the widget at its place as `render` draws it, and a real pointer's click on its add link opens
// the link, while a click on a row opens nothing; then the X server goes.
TEST(DesktopSurface, OnX11ShowsTheWidgetAndARealClickOpensOnlyItsLink) {
    const Session run("x11");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const Picture shot = picture(session / "x11-1.png");
    const Picture widget = picture(session / "ref-x11.png");
    ASSERT_FALSE(shot.pixels.empty());
    ASSERT_FALSE(widget.pixels.empty());
    EXPECT_LE(differingFromWidget(shot, widget, 16, 16, 0xff000000u), fewPixelsOf(widget));
    expectTheStripsTitleAsRenderDrawsIt(session, shot, false);

    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_EQ(occurrences(log, "opened nesk://add?from=widget"), 1u) << log;
    EXPECT_EQ(occurrences(log, ": opened "), 1u) << "the click on a row opened something:\n" << log;
    EXPECT_TRUE(addLaunchLogged(session));
    expectEndedWithTheDisplay(session);
}

// Edit mode on X11 (a 1280 x 800 Xvfb screen, without a window manager): `widgets edit` shows the gallery
// as a dialog window named "Widgets"; a real click in the middle of its "Add Now, medium" preview, where
// the host said it showed it, adds a medium Now widget beside the small one, which the host tells screen
// readers; `widgets edit --done` ends edit mode and the window goes; a click on the controls' strip's edit
// button starts it again.
TEST(DesktopSurface, OnX11TheGalleryIsADialogAndARealClickOnAPreviewAddsItsWidget) {
    const Session run("x11-gallery");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_NE(testsupport::readFile(session / "gallery-type").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos)
        << testsupport::readFile(session / "gallery-type");

    // The click landed inside the gallery, which sits in the middle of the screen: 760 x 600 points at most.
    const Picture medium = picture(session / "ref-gallery.png");
    ASSERT_FALSE(medium.pixels.empty());
    std::istringstream clicked(testsupport::readFile(session / "gallery-clicked"));
    int x = -1, y = -1;
    clicked >> x >> y;
    EXPECT_GE(x, (1280 - 760) / 2) << log;
    EXPECT_LT(x, (1280 + 760) / 2) << log;
    EXPECT_GE(y, (800 - 600) / 2) << log;
    EXPECT_LT(y, (800 + 600) / 2) << log;

    const auto listed = nlohmann::json::parse(testsupport::readFile(session / "list-gallery.json"), nullptr, false);
    ASSERT_TRUE(listed.is_array() && listed.size() == 2u) << listed.dump() << log;
    EXPECT_EQ(listed[0]["kind"], "com.brolt.nesk.widget.now");
    EXPECT_EQ(listed[0]["family"], "small");
    EXPECT_EQ(listed[1]["kind"], "com.brolt.nesk.widget.now");
    EXPECT_EQ(listed[1]["family"], "medium");
    EXPECT_EQ(occurrences(log, "told screen readers: Now added"), 1u) << log;
    EXPECT_EQ(occurrences(log, "pressed "), 0u) << "the click pressed a control:\n" << log;

    EXPECT_EQ(testsupport::readFile(session / "editing-added"), "b true\n");
    EXPECT_EQ(testsupport::readFile(session / "editing-done"), "b false\n");
    EXPECT_EQ(testsupport::readFile(session / "editing-strip"), "b true\n");
    EXPECT_EQ(occurrences(log, "editing the desktop's widgets"), 3u) << "twice started, once done:\n" << log;
    EXPECT_EQ(occurrences(log, "done editing the desktop's widgets"), 1u) << log;
}

nlohmann::json panelNamed(const nlohmann::json& panels, const std::string& name) {
    for (const auto& panel : panels)
        if (panel["panel"] == name) return panel;
    return nlohmann::json::object();
}

// Every element of a panel AT-SPI read is no larger than the panel, the widget.
void expectElementsWithin(const nlohmann::json& panel) {
    ASSERT_FALSE(panel["elements"].empty()) << panel.dump();
    for (const auto& element : panel["elements"]) {
        EXPECT_LE(element["size"][0].get<int>(), panel["size"][0].get<int>()) << element.dump();
        EXPECT_LE(element["size"][1].get<int>(), panel["size"][1].get<int>()) << element.dump();
    }
}

// The person's own data, however long, and a place off the output: a Now widget placed 1,000 points in,
// on an output that is not there (HEADLESS-9), shown inside the first output (800 x 600) at its far
// corner; a first row's title of 4,500 and then of 100,000 characters, published while the surface runs,
// drawn truncated as `render` draws them; then the compositor goes.
TEST(DesktopSurface, HoldsTheLongestTitlesShowsAFarPlacedWidgetOnItsOutputAndEndsWhenTheDisplayGoes) {
    const Session run("titles");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    for (const char* step : {"0", "4500", "100000"}) {
        SCOPED_TRACE(std::string("title of ") + step);
        const Picture shot = picture(session / ("titles-" + std::string(step) + ".png"));
        const Picture widget = picture(session / ("ref-titles-" + std::string(step) + ".png"));
        ASSERT_FALSE(shot.pixels.empty());
        ASSERT_FALSE(widget.pixels.empty());
        EXPECT_LE(differingFromWidget(shot, widget, 800 - widget.width, 600 - widget.height, shot.at(0, shot.height - 1)), fewPixelsOf(widget));
    }
    // The pictures differ: the long title replaced the first row's.
    EXPECT_GT(testsupport::differingPixels(picture(session / "ref-titles-0.png"), picture(session / "ref-titles-4500.png"), 8), 200u);
    EXPECT_EQ(occurrences(log, "no output is named HEADLESS-9"), 1u) << log;
    // Every element a screen reader finds is within the widget, the long title's included.
    const auto read = nlohmann::json::parse(testsupport::readFile(session / "a11y.json"), nullptr, false);
    const auto now = panelNamed(read, "Now");
    EXPECT_LE(now["size"][0].get<int>(), 800) << read.dump();
    EXPECT_LE(now["size"][1].get<int>(), 600) << read.dump();
    expectElementsWithin(now);
    // The compositor killed.
    expectEndedWithTheDisplay(session);
}

// 64 widgets, more than the output holds: the controls' strip is still on the output, and a real click
// on its first button presses the add control.
TEST(DesktopSurface, KeepsTheControlsOnTheOutputUnderSixtyFourWidgets) {
    const Session run("crowd");
    ASSERT_FALSE(run.path().empty());
    const std::string log = testsupport::readFile(run.path() / "host.log");
    const auto strip = stripShown(log);
    ASSERT_TRUE(strip) << log;
    EXPECT_GE(strip->x, 0);
    EXPECT_GE(strip->y, 0);
    EXPECT_LE(strip->x + strip->width, 800);
    EXPECT_LE(strip->y + strip->height, 600);
    EXPECT_EQ(occurrences(log, "pressed com.brolt.nesk.control.add: ran "), 1u) << log;
}

// An extension that offers what no widget needs: the Now widget's view is 4,900 links, the add widget's a
// link around a frame of 100,000 points a side, and all the while it writes to its standard error
// without end. The host shows both in bounded time (generous bounds: before, it took 17 s and a stop up to
// 31 s), processor time and accessibility tree, and its stop is prompt.
TEST(DesktopSurface, BoundsWhatAHostileExtensionOffers) {
    const Session run("extension");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_LE(numberIn(session / "start-ms"), 20'000) << log;
    EXPECT_LE(numberIn(session / "reload-ms"), 10'000) << log;
    EXPECT_LE(numberIn(session / "stop-ms"), 5'000) << log;
    // Processor time over 5 s of the flood: at most a fifth of a core.
    std::istringstream flood(testsupport::readFile(session / "flood-ticks"));
    double ticks = -1, perSecond = 0;
    flood >> ticks >> perSecond;
    ASSERT_GT(perSecond, 0);
    EXPECT_LE(ticks / perSecond / 5, 0.2) << ticks << " ticks\n" << log;
    EXPECT_EQ(occurrences(log, "the rest of what it says is not logged"), 1u) << log;

    const auto read = nlohmann::json::parse(testsupport::readFile(session / "a11y.json"), nullptr, false);
    ASSERT_TRUE(read.is_object()) << read.dump();
    EXPECT_EQ(panelNamed(read["panels"], "Now")["elements"].size(), 256u) << log;
    EXPECT_EQ(occurrences(log, " after the first 256 are left out"), 1u) << log;
    EXPECT_LE(read["objects"].get<int>(), 400);
    const auto add = panelNamed(read["panels"], "Add");
    EXPECT_EQ(add["elements"].size(), 1u) << read.dump();
    expectElementsWithin(add);
}

// An extension answering every request 2 s late, within its 3 s limit: every placed widget (four kinds,
// six styles each) is asked for within 100 s, and once they are, nothing more is asked.
TEST(DesktopSurface, ReachesEveryWidgetBehindASlowExtensionAndThenAsksNothing) {
    const Session run("slow");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_LE(numberIn(session / "all-asked-ms"), 100'000) << log;
    const std::string requests = testsupport::readFile(session / "requests");
    for (const char* kind : {"now", "add", "talk", "both"})
        EXPECT_EQ(occurrences(requests, std::string("com.brolt.nesk.widget.") + kind + "\n"), 6u) << kind << "\n" << requests;
}

}  // namespace
