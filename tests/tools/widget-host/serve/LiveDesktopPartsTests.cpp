// The live desktop's parts on their own: the placements file, the access token, the styles a page may ask
// for, which URLs the host hands to the desktop, and reloads over the session bus (run on a private bus).
#include "AccessToken.hpp"
#include "DesktopFile.hpp"
#include "LiveDesktop.hpp"
#include "WidgetCenterService.hpp"
#include "UrlOpener.hpp"

#include "support/LoopThread.hpp"

#include "widgetkit/WidgetCenter.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace widgethost::serve;
using toolkit::WidgetFamily;
using widgethost::desktop::DesktopDocument;
using widgethost::desktop::Place;

// Goes through DesktopFile, so a test that calls it covers opening and checking the path as well;
// the tests that call DesktopDocument::parse cover the text alone.
foundation::Result<DesktopDocument> readFile(const std::filesystem::path& path) { return widgethost::desktop::DesktopFile{path}.read(); }

// The placements read, without the ids given to them as they were read.
std::vector<Placement> withoutIds(std::vector<Placement> placements) {
    // The texts in these tests give no ids, so the ids read back can't be predicted. Clearing them
    // lets whole placements be compared with ==, and as the list is taken by value, the document
    // read keeps its own.
    for (auto& placement : placements) placement.id.clear();
    return placements;
}

TEST(DesktopFileForms, ReadsPlacementsInOrder) {
    // The same kind three times over: repeats are separate placements, neither merged nor refused,
    // and they keep the order of the list.
    const auto config = DesktopDocument::parse(
        R"([{"kind": "com.example.clock", "family": "medium"}, {"kind": "com.example.clock", "family": "small"},
            {"kind": "com.example.clock", "family": "extra-large"}])");
    ASSERT_TRUE(config) << config.reason();
    ASSERT_TRUE(config->widgets);
    EXPECT_EQ(withoutIds(*config->widgets), (std::vector<Placement>{{"", "com.example.clock", WidgetFamily::systemMedium, {}},
                                                                       {"", "com.example.clock", WidgetFamily::systemSmall, {}},
                                                                       {"", "com.example.clock", WidgetFamily::systemExtraLarge, {}}}));
}

// Where each widget sits on the desktop surface: the output, the anchor and the margin (its offset from the
// edges the anchor holds to), each optional.
TEST(DesktopFileForms, ReadsWhereEachWidgetSitsOnTheDesktop) {
    // The one number "margin" sets both offsets, so 24 is read as 24, 24. A margin of 0 is kept as
    // 0 and not taken for a missing one, which gives 16, 16 from the top left. An output left out
    // is read as an empty name.
    const auto config = DesktopDocument::parse(
        R"([{"kind": "k", "family": "small", "output": "DP-1", "anchor": "bottom-right", "margin": 24},
            {"kind": "k", "family": "small", "anchor": "center", "margin": 0}, {"kind": "k", "family": "small"}])");
    ASSERT_TRUE(config) << config.reason();
    ASSERT_TRUE(config->widgets);
    EXPECT_EQ(withoutIds(*config->widgets), (std::vector<Placement>{{"", "k", WidgetFamily::systemSmall, Place{"DP-1", Anchor::bottomRight, 24, 24}},
                                                                       {"", "k", WidgetFamily::systemSmall, Place{"", Anchor::center, 0, 0}},
                                                                       {"", "k", WidgetFamily::systemSmall, Place{"", Anchor::topLeft, 16, 16}}}));
    // Values just outside what is taken: an output name of 65 characters, margins of -1 and 1001.
    // An empty output is refused too, although leaving the key out is accepted.
    for (const std::string& wrong : {std::string(R"("output": "")"), std::string(R"("output": 1)"),
                                     R"("output": ")" + std::string(65, 'o') + '"', std::string(R"("anchor": "middle")"),
                                     std::string(R"("anchor": 3)"), std::string(R"("margin": -1)"), std::string(R"("margin": 1001)"),
                                     std::string(R"("margin": "16")")}) {
        // Each fragment goes into a placement that is otherwise valid, so only the fragment can be
        // the cause of the refusal.
        const auto refused = DesktopDocument::parse(R"([{"kind": "k", "family": "small", )" + wrong + "}]");
        EXPECT_FALSE(refused) << wrong;
    }
}

TEST(DesktopFileForms, RefusesWhatIsNotAListOfPlacements) {
    // A list of 65 placements, each valid by itself, so that only their number can be refused.
    const std::string tooMany = [] {
        std::string text = "[";
        for (int i = 0; i < 65; ++i) text += std::string(i ? "," : "") + R"({"kind": "k", "family": "small"})";
        return text + "]";
    }();
    for (const std::string& text : {std::string("7"), std::string("[1]"), std::string(R"([{"kind": "k"}])"),
                                    std::string(R"([{"kind": "k", "family": "huge"}])"),
                                    std::string(R"([{"kind": "", "family": "small"}])"),
                                    std::string(R"([{"kind": 7, "family": "small"}])"), std::string("[{"), tooMany}) {
        const auto config = DesktopDocument::parse(text);
        // Names the failing text by its first 60 characters, as the list of 65 runs to over two
        // thousand.
        ASSERT_FALSE(config) << text.substr(0, 60);
        EXPECT_FALSE(config.reason().empty());
    }
}

// The file may be an object: the list as "widgets" (every widget without it) and the widgets' rendering on
// the desktop.
TEST(DesktopFileForms, ReadsTheObjectFormWithTheRendering) {
    const struct {
        const char* text;
        // No value means the file has no list, 0 that it has an empty one. The two differ: without
        // a list every widget is shown, with an empty list none is placed.
        std::optional<std::size_t> placed;
        toolkit::WidgetRenderingMode rendering;
    } accepted[] = {
        {"{}", std::nullopt, toolkit::WidgetRenderingMode::fullColor},
        {R"({"rendering": "accented"})", std::nullopt, toolkit::WidgetRenderingMode::accented},
        {R"({"widgets": [{"kind": "k", "family": "small"}], "rendering": "vibrant"})", 1, toolkit::WidgetRenderingMode::vibrant},
        {R"({"widgets": [], "rendering": "full-color"})", 0, toolkit::WidgetRenderingMode::fullColor},
    };
    for (const auto& example : accepted) {
        const auto config = DesktopDocument::parse(example.text);
        ASSERT_TRUE(config) << example.text << ": " << config.reason();
        // Compares the optionals themselves, so that a missing list can't pass for an empty one,
        // as it would if both were counted as 0.
        EXPECT_EQ(config->widgets ? std::optional(config->widgets->size()) : std::nullopt, example.placed) << example.text;
        EXPECT_EQ(config->rendering, example.rendering) << example.text;
    }
    // One bad placement refuses the whole document, and so does a key that is not known: the
    // misspelt "rendring" is an error, not a setting quietly ignored.
    for (const char* refused : {R"({"rendering": "tinted"})", R"({"rendering": 1})", R"({"widgets": 3})", R"({"widgets": [{"kind": "k"}]})",
                                R"({"rendring": "accented"})"}) {
        const auto config = DesktopDocument::parse(refused);
        EXPECT_FALSE(config) << refused;
    }
}

TEST(DesktopFileForms, AMissingFileIsTheDefaultDesktop) {
    // A missing file is read successfully, with no list, just as the text "{}" is; it must not be
    // reported as an error.
    const auto config = readFile("/nonexistent/desktop.json");
    ASSERT_TRUE(config) << config.reason();
    EXPECT_FALSE(config->widgets);
}

// What is not a file at all is refused at once, with its name: a FIFO would otherwise wait for a writer.
TEST(DesktopFileForms, WhatIsNotAFileIsRefusedAtOnce) {
    // The process id keeps runs going on at the same time out of each other's folder; mkfifo fails
    // on a path that already exists.
    const auto folder = std::filesystem::temp_directory_path() / ("desktop-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto fifo = folder / "desktop.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [path, reason] : {std::pair{fifo, "is not a regular file"}, std::pair{folder, "is a folder"}}) {
        const auto config = readFile(path);
        ASSERT_FALSE(config);
        // The path and the reason are looked for as one string, so the message has to name the
        // very path that was refused.
        EXPECT_NE(config.reason().find(path.string() + " " + reason), std::string::npos) << config.reason();
    }
    std::filesystem::remove_all(folder);
}

TEST(AccessToken, Is64HexDigitsFreshEachTimeAndMatchesOnlyItself) {
    // Collects the eight tokens: a set drops repeats, so it ends with eight entries only if no two
    // were the same.
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const auto token = AccessToken::generate();
        ASSERT_TRUE(token);
        EXPECT_EQ(token->text().size(), 64u);
        EXPECT_EQ(token->text().find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(token->text());
        EXPECT_TRUE(token->matches(token->text()));
        std::string other = token->text();
        // Swaps the last digit for another hex digit, 0 for 1 and anything else for 0. The result
        // has the right length and alphabet and differs in its final character alone, so a
        // comparison that stopped early would be caught.
        other.back() = other.back() == '0' ? '1' : '0';
        EXPECT_FALSE(token->matches(other));
        // The first 63 digits are all correct, so this fails if a matching prefix is enough.
        EXPECT_FALSE(token->matches(token->text().substr(0, 63)));
        EXPECT_FALSE(token->matches(""));
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(PictureStyle, TakesThePageNamesAndRoundsTheScaleToAQuarterFromOneToFour) {
    const struct {
        const char *scheme, *mode, *scale;
        bool valid;
        // Compared only for the valid cases; the 0 in the others is just a filler.
        double expectedScale;
    } cases[] = {
        {"light", "full-color", "2", true, 2},  {"dark", "vibrant", "1.3", true, 1.25}, {"dark", "accented", "0.5", true, 1},
        {"light", "full-color", "9", true, 4},  {"Light", "full-color", "2", false, 0}, {"light", "fullColor", "2", false, 0},
        {"light", "full-color", "", false, 0},  {"light", "full-color", "2x", false, 0}, {"light", "full-color", "nan", false, 0},
        {"light", "full-color", "inf", false, 0}, {"light", "full-color", "-2", false, 0},
    };
    // Finite positive scales are rounded and then held to the range: 1.3 is nearest to 1.25, 0.5
    // becomes 1 and 9 becomes 4. A negative or infinite scale is refused and not brought into the
    // range. Names must match exactly, so "Light" and "fullColor" are refused.
    for (const auto& c : cases) {
        const auto style = PictureStyle::parse(c.scheme, c.mode, c.scale);
        EXPECT_EQ(style.has_value(), c.valid) << c.scheme << " " << c.mode << " " << c.scale;
        if (style && c.valid) {
            // Exact comparison of doubles works here because quarters have exact binary values.
            EXPECT_EQ(style->scale, c.expectedScale) << c.scale;
        }
    }
}

TEST(UrlOpener, HandsOverOnlyAnApplicationsOwnScheme) {
    // None of these reaches GIO's launcher: no handler is registered for anything in a test's environment.
    UrlOpener opener;
    // Every case is refused, so the reason is what shows which check stopped it. Schemes are
    // compared without regard to case, and a URL that passes all the checks on its text still ends
    // at "no application".
    const struct {
        std::string url;
        const char* reason;
    } cases[] = {
        {"file:///etc/passwd", "reach files"},
        {"FILE:///etc/passwd", "reach files"},
        {"https://example.com/", "web addresses"},
        {"HTTP://example.com/", "web addresses"},
        {"nesk://add?from=widget x", "spaces, control or non-ASCII"},
        {"nesk://add\n", "spaces, control or non-ASCII"},
        {"nesk://add\x7f", "spaces, control or non-ASCII"},
        {"nesk://caf\xc3\xa9", "spaces, control or non-ASCII"},
        {std::string("nesk://") + std::string(2042, 'a'), "longer than 2,048"},  // 2,049 characters
        {std::string("nesk://") + std::string(2041, 'a'), "no application"},  // 2,048: the length is not what stops it
        {"relative/path", "not an absolute URL"},
        {":nothing", "not an absolute URL"},
        {"1nesk://x", "not an absolute URL"},
        {"no-handler-here://x", "no application"},
    };
    for (const auto& c : cases) {
        const auto opened = opener.open(c.url);
        ASSERT_FALSE(opened) << c.url;
        EXPECT_NE(opened.reason().find(c.reason), std::string::npos) << c.url << ": " << opened.reason();
    }
}

// WidgetCenter (an application's side) against WidgetCenterService (the host's side) on the session bus.
TEST(WidgetCenter, ReachesTheHostWhileItServesAndSaysWhenNoneDoes) {
    auto& center = widgetkit::WidgetCenter::shared();
    // Has to come before the service starts, and needs a bus on which no other host is serving.
    EXPECT_EQ(center.reloadAllTimelines(), widgetkit::WidgetCenter::Delivery::noHost);

    // Guards the list below, which the service's callback fills from the loop's thread while this
    // thread reads it. Both are declared before the service, so they outlive the callback that
    // refers to them.
    std::mutex lock;
    // The kinds asked for, in order; no value stands for a reload of every widget.
    std::vector<std::optional<std::string>> asked;
    LoopThread loop;
    auto service = WidgetCenterService::start(loop.context(), [&](const std::optional<std::string>& kind, const std::string&) {
        const std::lock_guard guard(lock);
        asked.push_back(kind);
    });
    ASSERT_TRUE(service) << service.reason();
    loop.run();
    // The first service is still held, so a second on the same bus must be refused with a reason
    // and not take its place.
    const auto second = WidgetCenterService::start(loop.context(), [](const std::optional<std::string>&, const std::string&) {});
    ASSERT_FALSE(second);
    EXPECT_NE(second.reason().find("another widget host"), std::string::npos) << second.reason();

    // The list is checked below without waiting, so "delivered" has to mean that the callback has
    // already run.
    EXPECT_EQ(center.reloadTimelines("com.example.clock"), widgetkit::WidgetCenter::Delivery::delivered);
    EXPECT_EQ(center.reloadAllTimelines(), widgetkit::WidgetCenter::Delivery::delivered);
    EXPECT_EQ(center.reloadTimelines(std::string(300, 'k')), widgetkit::WidgetCenter::Delivery::badKind);
    // The explicit length keeps the NUL inside the kind; made from the literal alone, the view
    // would end at "a" and be a valid kind.
    EXPECT_EQ(center.reloadTimelines(std::string_view("a\0b", 3)), widgetkit::WidgetCenter::Delivery::badKind);
    {
        const std::lock_guard guard(lock);
        // The overlong kind was refused by the host before reaching the desktop.
        EXPECT_EQ(asked, (std::vector<std::optional<std::string>>{std::string("com.example.clock"), std::nullopt}));
    }
    // The loop is stopped first, so that its thread is not handling a call while this one destroys
    // the service.
    loop.quit();
    // Destroys the service itself, after which the same WidgetCenter must notice that the host has
    // gone and not rely on its earlier deliveries.
    service->reset();
    EXPECT_EQ(center.reloadTimelines("com.example.clock"), widgetkit::WidgetCenter::Delivery::noHost);
}

}  // namespace
