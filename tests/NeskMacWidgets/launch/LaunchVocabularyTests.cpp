/*
 * Pins the texts by which launch actions and sources are known outside the program: raw values,
 * their hashes and the widget's deep links. Actions are checked in both directions, from text and
 * back to it, and sources from enumerator to text. A change in spelling, or in the order of the
 * sources, fails here.
 */
#include "launch/LaunchAction.hpp"
#include "launch/LaunchSource.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using nesk::LaunchAction;
using nesk::LaunchSource;

// Matching is exact, with no trimming or case folding. The text with a NUL is built with its
// length, 4, because a plain literal would end at the NUL and become the valid "add".
TEST(LaunchAction, ConvertsFromExactlyItsRawValues) {
    const std::pair<std::string, std::optional<LaunchAction>> cases[] = {
        {"add", LaunchAction::add},
        {"talk", LaunchAction::talk},
        {"Add", std::nullopt},
        {"TALK", std::nullopt},
        {" add", std::nullopt},
        {"talk ", std::nullopt},
        {"add\n", std::nullopt},
        {std::string("add\0", 4), std::nullopt},
        {"", std::nullopt},
        {"ad", std::nullopt},
    };
    for (const auto& [text, action] : cases) EXPECT_EQ(nesk::launchActionFromRawValue(text), action) << text;
    for (const auto action : {LaunchAction::add, LaunchAction::talk}) {
        EXPECT_EQ(nesk::launchActionFromRawValue(nesk::rawValue(action)), action);
        // The hash is that of the raw text, not of the enumerator's number.
        EXPECT_EQ(std::hash<LaunchAction>{}(action), std::hash<std::string_view>{}(nesk::rawValue(action)));
    }
    EXPECT_EQ(nesk::rawValue(LaunchAction::add), "add");
    EXPECT_EQ(nesk::rawValue(LaunchAction::talk), "talk");
}

TEST(LaunchAction, WidgetURLIsTheDeepLink) {
    const std::pair<LaunchAction, std::string> cases[] = {
        {LaunchAction::add, "nesk://add?from=widget"},
        {LaunchAction::talk, "nesk://talk?from=widget"},
    };
    for (const auto& [action, text] : cases) {
        const foundation::URL url = nesk::widgetURL(action);
        EXPECT_EQ(url.absoluteString(), text);
        EXPECT_EQ(url.scheme(), "nesk");
        EXPECT_EQ(url.host(), nesk::rawValue(action));
        EXPECT_EQ(url.path(), "");
        EXPECT_EQ(url.query(), "from=widget");
        EXPECT_FALSE(url.fragment());
    }
    EXPECT_EQ(nesk::widgetURL(LaunchAction::add).absoluteString().size(), 22u);
    EXPECT_EQ(nesk::widgetURL(LaunchAction::talk).absoluteString().size(), 23u);
}

TEST(LaunchSource, RawValuesInOrder) {
    const char* expected[] = {"icon", "widget", "control", "shortcut", "notification", "url", "hotkey", "menu", "menu_bar"};
    // Goes by number, 0 to 8, so an enumerator inserted or moved among these shifts the texts and
    // fails.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(nesk::rawValue(static_cast<LaunchSource>(i)), expected[i]) << i;
    EXPECT_EQ(nesk::rawValue(LaunchSource::menu_bar), "menu_bar");
    EXPECT_EQ(nesk::rawValue(LaunchSource::notification), "notification");
}

}  // namespace
