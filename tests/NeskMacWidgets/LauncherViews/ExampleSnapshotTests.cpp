/*
 * Decodes each example file in NESK_EXAMPLES_DIR, lays it out as a medium and as a small widget
 * with the fake measurer, and compares what is drawn with a table of expectations. The table pairs
 * a file name with its row counts and an optional small-layout text. A count of the directory's
 * files ties the table to the disk, so a new example fails the test until it has an entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LaidOutWidget.hpp"
#include "NowFixtures.hpp"

using namespace toolkit;

namespace {

nesk::NowSnapshot example(const std::string& name) {
    // A file that cannot be opened raises no error here: the text stays empty and goes to the
    // decoder as it is.
    std::ifstream in(std::filesystem::path(NESK_EXAMPLES_DIR) / name);
    std::stringstream text;
    text << in.rdbuf();
    auto snapshot = nesk::NowSnapshot::decodeJSON(text.str());
    if (!snapshot) throw std::runtime_error(name + " does not decode");
    return *snapshot;
}

}  // namespace

// The example snapshots people publish with nesk-defaults to look at the widget decode, and show what
// they are meant to show.
TEST(ExampleSnapshots, DecodeAndShowTheirRows) {
    struct Case {
        const char* file;
        std::size_t rows;       // in the snapshot
        std::size_t listed;     // rows the regular layout lists
        const char* firstSmall;  // the small layout's annotation of the first row, if any
    };
    const std::vector<Case> cases = {
        {"now-typical.json", 4, 4, "Overdue since Oct 13"},
        {"now-empty.json", 0, 0, nullptr},
        {"now-every-kind.json", 6, 4, "Overdue since Oct 13"},
        {"now-every-script.json", 4, 4, nullptr},
        {"now-seven-rows.json", 7, 4, nullptr},
    };
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NESK_EXAMPLES_DIR)) seen += entry.path().extension() == ".json";
    EXPECT_EQ(seen, cases.size()) << "every example is listed here";

    for (const auto& c : cases) {
        const nesk::NowSnapshot snapshot = example(c.file);
        EXPECT_EQ(snapshot.rows.size(), c.rows) << c.file;
        const LaidOutWidget medium(nowWidget(snapshot),
                                   environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor));
        // A listed row is counted by its one stroked shape, so seven rows in the snapshot still
        // give four strokes.
        EXPECT_EQ(medium.all(Drawn::What::stroke).size(), c.listed) << c.file;
        const LaidOutWidget small(nowWidget(snapshot),
                                  environment(WidgetFamily::systemSmall, ColorScheme::dark, WidgetRenderingMode::fullColor));
        const auto texts = small.texts();
        // Null means that no annotation is looked for, not that there must be none.
        if (c.firstSmall) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.firstSmall), texts.end()) << c.file;
        }
        // 154 is the small widget's 170 less its margin of 16; the 1e-9 absorbs rounding in the
        // sums.
        for (const auto& t : small.all(Drawn::What::text)) {
            EXPECT_LE(t.frame.x + t.frame.width, 154 + 1e-9) << c.file << ": " << t.name << " stays within the content area";
            EXPECT_LE(t.frame.y + t.frame.height, 154 + 1e-9) << c.file << ": " << t.name;
        }
    }
}
