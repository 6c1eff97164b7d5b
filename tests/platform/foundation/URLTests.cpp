/*
 * Checks URL::parse with one table of texts and the parts they must split into, and one list of
 * texts it must refuse.
 */
#include "foundation/URL.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using foundation::URL;

struct Parts {
    std::string text, scheme, host, path;
    std::optional<std::string> query, fragment;
};

TEST(URL, SplitsIntoSchemeHostPathQueryAndFragment) {
    const Parts cases[] = {
        {"nesk://add?from=widget", "nesk", "add", "", "from=widget", std::nullopt},
        {"https://example.com/a/b%20c?x=1&y=2#top", "https", "example.com", "/a/b%20c", "x=1&y=2", "top"},
        {"mailto:someone@example.com", "mailto", "", "someone@example.com", std::nullopt, std::nullopt},
        {"file:///tmp/x", "file", "", "/tmp/x", std::nullopt, std::nullopt},
        {"nesk://talk?", "nesk", "talk", "", "", std::nullopt},
        {"a+b.c-d:rest", "a+b.c-d", "", "rest", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = URL::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->query(), c.query) << c.text;
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
        // The parts stay as written, with %20 still escaped, and the whole text comes back
        // unchanged.
        EXPECT_EQ(url->absoluteString(), c.text);
    }
}

TEST(URL, RejectsTextThatIsNotAnAbsoluteURL) {
    const std::string rejected[] = {
        "",
        "add?from=widget",           // no scheme
        ":add",                      // empty scheme
        "1nesk://add",               // scheme starts with a digit
        "ne sk://add",               // space
        "nesk://add?from=wid get",   // space in the query
        "nesk://add?x=%2",           // cut percent escape
        "nesk://add?x=%zz",          // bad percent escape
        "nesk://ädd",                // not ASCII
        "nesk://add#a#b",            // two fragments
        "nesk://user@add",           // user part
        "nesk://add:80",             // port
        std::string("nesk://add\0", 11),
    };
    for (const auto& text : rejected) EXPECT_FALSE(URL::parse(text)) << text;
}

}  // namespace
