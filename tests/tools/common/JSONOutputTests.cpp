// JSON printed for people to read: the layout of nested values, each kind of scalar, escapes, text that is
// not UTF-8, deep nesting, and output larger than one buffer.

#include "JSONOutput.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using nlohmann::json;
using tools::indentedJSON;

TEST(JSONOutput, IndentsNestedValuesByTwoSpaces) {
    const json value = json::parse(R"({"b": [1, {"c": null}], "a": {}, "d": [], "e": "x"})");
    EXPECT_EQ(indentedJSON(value), "{\n"
                                   "  \"a\": {},\n"
                                   "  \"b\": [\n"
                                   "    1,\n"
                                   "    {\n"
                                   "      \"c\": null\n"
                                   "    }\n"
                                   "  ],\n"
                                   "  \"d\": [],\n"
                                   "  \"e\": \"x\"\n"
                                   "}\n");
    EXPECT_EQ(indentedJSON(json::array()), "[]\n");
    EXPECT_EQ(indentedJSON(json("top")), "\"top\"\n");
}

TEST(JSONOutput, WritesEachKindOfScalar) {
    const struct {
        json value;
        const char* text;
    } cases[] = {
        {true, "true"},
        {false, "false"},
        {nullptr, "null"},
        {-5, "-5"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {0.1, "0.1"},
        {1e-7, "1e-07"},
        {787233600.0, "787233600.0"},
        {819263602.2136886, "819263602.2136886"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(indentedJSON(c.value), std::string(c.text) + "\n") << c.text;
}

TEST(JSONOutput, EscapesWhatJSONMustAndReplacesWhatIsNotUTF8) {
    const struct {
        std::string text;
        const char* written;
    } cases[] = {
        {"q\"b\\ \b\f\n\r\t", R"("q\"b\\ \b\f\n\r\t")"},
        {std::string("\x01 \x1f \x7f / \0", 9), "\"\\u0001 \\u001f \x7f / \\u0000\""},
        {"Długa ✓ 😀 \xf4\x8f\xbf\xbf", "\"Długa ✓ 😀 \xf4\x8f\xbf\xbf\""},
        // A stray byte, a sequence cut short, an overlong form, a surrogate and a code point past U+10FFFF.
        {"a\xff" "b\xc3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
        {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(indentedJSON(json(c.text)), std::string(c.written) + "\n") << c.written;
        EXPECT_EQ(indentedJSON(json{{c.text, 1}}), "{\n  " + std::string(c.written) + ": 1\n}\n") << c.written;
    }
}

TEST(JSONOutput, WritesAsTheLibraryDoesAValueLargerThanItsBuffer) {
    // Every kind of value, nested, in far more text than one buffer holds; the library's own indented
    // text is the reference.
    json rows = json::array();
    for (int i = 0; i < 2000; ++i)
        rows.push_back({{"id", i}, {"title", "Row " + std::to_string(i) + " — łódź \"quoted\"\n"}, {"done", i % 2 == 0},
                        {"weight", i / 7.0}, {"tags", json::array({"a", nullptr, -i})}, {"empty", json::object()}});
    const json value = {{"rows", rows}, {"count", 2000u}};
    EXPECT_EQ(indentedJSON(value), value.dump(2) + "\n");
}

TEST(JSONOutput, WritesDeepNestingWhole) {
    // Every level indents its lines further, so the text grows with the square of the depth.
    constexpr std::size_t depth = 3000;
    json value = json::array();
    for (std::size_t i = 1; i < depth; ++i) value = json::array({std::move(value)});
    const std::string text = indentedJSON(value);
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '[')), depth);
    EXPECT_EQ(text.substr(0, 6), "[\n  [\n");
    EXPECT_EQ(text.substr(text.size() - 6), "  ]\n]\n");
    EXPECT_EQ(text, value.dump(2) + "\n");
}

TEST(JSONOutput, PrintsWhatItWouldReturn) {
    const json value = json::parse(R"({"kind": "com.example.widget", "entries": [{"date": 1.5}]})");
    testing::internal::CaptureStdout();
    tools::printJSON(value);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), indentedJSON(value));
}
