// Edit mode on a real compositor (headless sway, the session script's edit-* steps in edit-steps.sh): the
// gallery opened from a widget's menu and shot against `render` of its preview, a search, widgets added by
// a click and by a drag, widgets dragged, moved by the keyboard, removed, brought back and resized, the
// same edits through AT-SPI alone, a hostile extension's gallery, and the host's words in Polish. Every
// place below is worked out from the rules of where a widget lands (an 8-point grid, the output's 16-point
// margin, the edges of neighbours within 10 points, 16 points from every other), not read from the host.

#include "SurfaceSession.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using namespace surfacetest;

nlohmann::json json(const std::filesystem::path& file) { return nlohmann::json::parse(testsupport::readFile(file), nullptr, false); }

// The widgets desktop.json holds, as the host writes it.
nlohmann::json widgetsIn(const std::filesystem::path& file) { return json(file)["widgets"]; }

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct Box {
    double x, y, width, height;
};

bool overlap(const Box& a, const Box& b) { return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height; }

// The gap between two boxes that do not overlap: the larger of the two axes' distances.
double gapBetween(const Box& a, const Box& b) {
    const double across = std::max(b.x - (a.x + a.width), a.x - (b.x + b.width));
    const double down = std::max(b.y - (a.y + a.height), a.y - (b.y + b.height));
    return std::max(across, down);
}

// A small widget is 170 points a side.
constexpr double small = 170;

TEST(EditMode, TheGalleryShowsThePreviewsAsRenderDrawsThemSearchesAndAddsByAClickAndByADrag) {
    const Session run("edit-gallery");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");

    // The medium Now preview, where the host shows it, is the extension's gallery preview as `render` draws
    // it, over the gallery's background (what its transparent corner shows).
    const Picture shot = picture(session / "gallery-now.png");
    const Picture preview = picture(session / "ref-gallery-now.png");
    ASSERT_FALSE(shot.pixels.empty());
    ASSERT_EQ(shot.width, preview.width);
    ASSERT_EQ(shot.height, preview.height);
    EXPECT_LE(differingFromWidget(shot, preview, 0, 0, shot.at(0, 0)), fewPixelsOf(preview));
    EXPECT_EQ(testsupport::readFile(session / "editing-on"), "b true\n");

    // "talk" keeps the widgets whose name or description holds it, whatever its case.
    const auto catalog = json(session / "catalog.json");
    ASSERT_TRUE(catalog.is_array() && !catalog.empty()) << catalog.dump();
    std::size_t holdingTalk = 0;
    for (const auto& member : catalog)
        holdingTalk += (lowered(member["name"].get<std::string>() + "\n" + member["description"].get<std::string>()).find("talk") != std::string::npos);
    EXPECT_GT(holdingTalk, 0u);
    EXPECT_LT(holdingTalk, catalog.size());
    EXPECT_EQ(testsupport::readFile(session / "kept-talk"),
              "the gallery keeps " + std::to_string(holdingTalk) + " of " + std::to_string(catalog.size()) + " widgets for \"talk\"\n");

    // "Add Now, medium" added a medium Now widget; the session waited for it to show at the place listed.
    const auto added = json(session / "list-added.json");
    ASSERT_EQ(added.size(), 2u) << added.dump();
    EXPECT_EQ(added[1]["kind"], "com.brolt.nesk.widget.now");
    EXPECT_EQ(added[1]["family"], "medium");
    // At the first free spot: row by row from (16, 16) on the 8-point grid, 16 points clear of the small
    // widget at (24, 24) (so from x = 24 + 170 + 16 = 210 on: 216) and of the strip in the corner.
    EXPECT_EQ(added[1]["x"], 216) << added.dump();
    EXPECT_EQ(added[1]["y"], 16) << added.dump();

    // The small Add preview, pressed 40 points into it and let go at (1100, 400): its top-left corner at
    // (1060, 360), on the grid already; nothing within 10 points to snap to (the right margin is at 1264,
    // the widget's right edge at 1230).
    const auto dropped = json(session / "list-dropped.json");
    ASSERT_EQ(dropped.size(), 3u) << dropped.dump();
    EXPECT_EQ(dropped[2]["kind"], "com.brolt.nesk.widget.add");
    EXPECT_EQ(dropped[2]["family"], "small");
    EXPECT_EQ(dropped[2]["anchor"], "top-left");
    EXPECT_EQ(dropped[2]["x"], 1064) << dropped.dump();
    EXPECT_EQ(dropped[2]["y"], 360) << dropped.dump();

    // A click on the wallpaper ended edit mode.
    EXPECT_EQ(testsupport::readFile(session / "editing-off"), "b false\n") << log;
}

TEST(EditMode, WidgetsAreDraggedOntoTheGridBesideOthersAndOntoAnotherOutputMovedByTheKeyboardRemovedBroughtBackAndResized) {
    const Session run("edit-arrange");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");

    // A, at (24, 24), dragged 200 points right: wanted at (224, 24), on the grid; its top edge 8 points from
    // the margin's line at 16 snaps to it.
    const auto dragged = widgetsIn(session / "desktop-dragged.json");
    ASSERT_EQ(dragged.size(), 2u) << dragged.dump();
    EXPECT_EQ(dragged[0]["anchor"], "top-left");
    EXPECT_EQ(dragged[0]["x"], 224) << log;
    EXPECT_EQ(dragged[0]["y"], 16) << log;

    // Dragged onto B, at (24, 424): it lands beside B, not on it, the gap between widgets (16) from it, within
    // a grid step more.
    const auto onto = widgetsIn(session / "desktop-onto.json");
    const Box a{onto[0]["x"], onto[0]["y"], small, small};
    const Box b{onto[1]["x"], onto[1]["y"], small, small};
    EXPECT_EQ(b.x, 24);
    EXPECT_EQ(b.y, 424);
    EXPECT_FALSE(overlap(a, b)) << onto.dump();
    EXPECT_GE(gapBetween(a, b), 16) << onto.dump();
    EXPECT_LE(gapBetween(a, b), 16 + 8) << onto.dump();

    // The keyboard: three Right arrows are 24 points; Delete removes A; Ctrl+Z brings it back where it was.
    const auto keys = widgetsIn(session / "desktop-keys.json");
    EXPECT_EQ(keys[0]["x"].get<double>(), a.x + 24) << keys.dump();
    EXPECT_EQ(keys[0]["y"].get<double>(), a.y);
    const auto deleted = widgetsIn(session / "desktop-deleted.json");
    ASSERT_EQ(deleted.size(), 1u) << deleted.dump();
    EXPECT_EQ(deleted[0]["id"], keys[1]["id"]);
    const auto undone = widgetsIn(session / "desktop-undone.json");
    ASSERT_EQ(undone.size(), 2u) << undone.dump();
    EXPECT_EQ(undone[0], keys[0]);
    // Edit mode shows each widget's remove button and the keyboard's ring: not the widget as drawn alone.
    EXPECT_FALSE(picture(session / "edit-mode.png").pixels.empty());

    // The menu's "Medium" shows A in its medium family, at the same corner.
    const auto resized = widgetsIn(session / "desktop-resized.json");
    EXPECT_EQ(resized[0]["family"], "medium");
    EXPECT_EQ(resized[0]["anchor"], undone[0]["anchor"]);
    EXPECT_EQ(resized[0]["x"], undone[0]["x"]);
    EXPECT_EQ(resized[0]["y"], undone[0]["y"]);

    // Outside edit mode, a click on the add link opens it, and one on the transparent corner goes through.
    EXPECT_TRUE(addLaunchLogged(session)) << log;
    EXPECT_NE(testsupport::readFile(session / "clicks.out").find("\nclick "), std::string::npos) << log;

    // B let go over HEADLESS-2, pressed at its middle (85 points in) and let go at 200, 200 of that output:
    // its corner at 115, 115 there, on the grid's 112 (3 away; 120 is 5); nothing to snap to.
    const auto other = widgetsIn(session / "desktop-other-output.json");
    ASSERT_EQ(other.size(), 2u) << other.dump();
    EXPECT_EQ(other[1]["output"], "HEADLESS-2") << other.dump();
    EXPECT_EQ(other[1]["anchor"], "top-left");
    EXPECT_EQ(other[1]["x"], 112) << other.dump();
    EXPECT_EQ(other[1]["y"], 112) << other.dump();
}

TEST(EditMode, AScreenReaderAddsMovesAndRemovesAWidgetThroughItsActionsAndIsToldEachChange) {
    const Session run("edit-a11y");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();

    const auto added = json(session / "list-a11y-added.json");
    ASSERT_EQ(added.size(), 2u) << added.dump();
    EXPECT_EQ(added[1]["kind"], "com.brolt.nesk.widget.talk");
    EXPECT_EQ(added[1]["family"], "small");
    // The panel offers the edits a pointer makes; Talk comes in one size only, so no other size.
    EXPECT_EQ(json(session / "actions.json"), nlohmann::json::parse(R"(["Remove", "Move left", "Move right", "Move up", "Move down"])"));
    // "Move down" is 8 points down.
    const auto moved = json(session / "list-a11y-moved.json");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1]["id"], added[1]["id"]);
    EXPECT_EQ(moved[1]["x"], added[1]["x"]);
    EXPECT_EQ(moved[1]["y"].get<double>(), added[1]["y"].get<double>() + 8);
    const auto removed = json(session / "list-a11y-removed.json");
    ASSERT_EQ(removed.size(), 1u) << removed.dump();
    EXPECT_EQ(removed[0]["kind"], "com.brolt.nesk.widget.now");
    // The last change told through the live region.
    EXPECT_EQ(testsupport::readFile(session / "told.txt"), "Talk removed\n");
}

// An extension offering 200 widgets of its own invention, each named with 2,000 characters, and refusing
// every preview: the gallery lists the first 64, shows the placeholder for every preview refused, and
// neither holds up nor ends the host.
TEST(EditMode, TheGalleryBoundsWhatAHostileExtensionOffersAndShowsThePlaceholderForARefusedPreview) {
    const Session run("edit-hostile");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    const std::string log = testsupport::readFile(session / "host.log");
    EXPECT_EQ(occurrences(log, "the extension offers 204 widgets: the gallery lists the first 64"), 1u) << log;
    EXPECT_EQ(occurrences(log, "showing the widget gallery (64 widgets, "), 1u) << log;
    EXPECT_EQ(occurrences(log, "refused the preview of com.brolt.nesk.widget.now (small): no previews here; the gallery shows the placeholder look"), 1u)
        << log;
    // The other refusals are counted, not logged one by one: Nesk's 4 kinds in 5 sizes, and 60 strangers in 4.
    EXPECT_EQ(occurrences(log, "refused the preview of"), 1u) << log;
    EXPECT_EQ(occurrences(log, "245 of the gallery's 245 previews show the placeholder look"), 1u) << log;
    EXPECT_EQ(occurrences(log, "the gallery shows every preview"), 1u) << log;
    // Nothing the session waits for was lost to the log's budget.
    EXPECT_EQ(occurrences(log, "lines were not logged"), 0u) << log;
    EXPECT_EQ(occurrences(log, "done editing the desktop's widgets"), 1u) << log;
    EXPECT_EQ(testsupport::readFile(session / "editing-off"), "b false\n");
    const Picture shot = picture(session / "gallery-hostile.png");
    EXPECT_EQ(shot.width, 1280);
}

// A preview let go over an output the widgets fill adds nothing, and says why: no spot is free there.
TEST(EditMode, APreviewDroppedOnAFullOutputAddsNothingAndSaysWhy) {
    const Session run("edit-full");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    // 30 small widgets sharing a place fill the 1280 x 800 output: six to a row (6 x 170 + 5 x 16 = 1,100
    // of its 1,248 points within the margins), four rows (728 of 768), the rest crowding them.
    EXPECT_EQ(testsupport::readFile(session / "told.txt"), "told screen readers: no free spot is left on HEADLESS-1 for a small widget\n");
    EXPECT_EQ(json(session / "list-full.json").size(), 30u);
}

// The host's own words in the person's language: the menu and the gallery in Polish, the widget's name as
// the extension's Polish table gives it ("Teraz").
TEST(EditMode, TheMenuAndTheGallerySpeakThePersonsLanguage) {
    const Session run("edit-polish");
    ASSERT_FALSE(run.path().empty());
    const auto& session = run.path();
    EXPECT_EQ(testsupport::readFile(session / "menu.txt"),
              "the menu shows \"Edytuj widżety…\"\nthe menu shows \"Średni\"\nthe menu shows \"Usuń widżet\"\n");
    const auto dialog = json(session / "dialog.json");
    EXPECT_EQ(dialog["name"], "Widżety") << dialog.dump();
    const auto& buttons = dialog["buttons"];
    for (const char* button : {"Dodaj widżet Teraz, mały", "Dodaj widżet Teraz, średni", "Gotowe"})
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), button), buttons.end()) << button << " in " << dialog.dump();
}

}  // namespace
