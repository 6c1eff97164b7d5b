/*
 * Drives a JSONWriter call by call and compares the text it has gathered with the exact characters
 * expected. The caller names containers, keys and values and never asks for a comma or colon, so
 * the writer must work out separators from the order of the calls. Where meaning matters as well
 * as spelling, nlohmann::json reads the text back as an independent judge.
 */
#include "toolkit/archive/JSONWriter.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>

using toolkit::JSONWriter;

TEST(JSONWriter, PutsCommasAndColonsBetweenMembersAndElements) {
    JSONWriter out;
    out.beginObject();
    out.key("a"), out.integer(-3);
    out.key("b"), out.beginArray();
    // 18446744073709551615 is 2^64 - 1: a signed 64-bit integer cannot hold it and a double would
    // round it to 2^64, so it shows that the digits come from unsigned arithmetic.
    out.boolean(true), out.null(), out.unsignedInteger(18446744073709551615ull);
    out.beginObject(), out.endObject();
    out.beginArray(), out.endArray();
    out.endArray();
    out.key("c"), out.raw(R"({"x":[1,2]})");
    out.endObject();
    EXPECT_EQ(out.text(), R"({"a":-3,"b":[true,null,18446744073709551615,{},[]],"c":{"x":[1,2]}})");
}

TEST(JSONWriter, WritesNumbersThatReadBackExactly) {
    const double values[] = {0.0, -0.5, 24.0, 0.09019607843137255, 1.0 / 3.0, 819141976.2507424, 1e-7, 1e300, 5e-324};
    for (const double value : values) {
        // A new writer for each value, because text() returns everything written so far.
        JSONWriter out;
        out.number(value);
        EXPECT_EQ(nlohmann::json::parse(out.text()).get<double>(), value) << out.text();
    }
    // In as few digits as read back exactly.
    const std::pair<double, const char*> texts[] = {
        {24.0, "24"}, {-0.5, "-0.5"}, {0.1, "0.1"}, {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 3.0, "0.3333333333333333"}, {1e-7, "1e-07"}};
    for (const auto& [value, text] : texts) {
        JSONWriter out;
        out.number(value);
        EXPECT_EQ(out.text(), text);
    }
    // JSON has no NaN and no infinity.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        JSONWriter out;
        out.number(value);
        EXPECT_EQ(out.text(), "null");
    }
}

TEST(JSONWriter, EscapesTextAndReplacesWhatIsNotUTF8) {
    // Each byte of an ill-formed sequence becomes its own U+FFFD (EF BF BD): the cut-off E2 82
    // gives two of them, F4 90 80 80 gives four. The case with a NUL passes its length, 11, since
    // a plain literal would end at the zero byte.
    struct Case {
        std::string in;
        std::string written;
    } cases[] = {
        {"plain", R"("plain")"},
        {"quote \" and \\ backslash", R"("quote \" and \\ backslash")"},
        {"line\nfeed\ttab\r\b\f", R"("line\nfeed\ttab\r\b\f")"},
        {std::string("nul \0 and \x1f", 11), R"("nul \u0000 and \u001f")"},
        {"Długa 12 — 🙂", "\"Długa 12 — 🙂\""},
        // A stray continuation byte, a cut-off sequence, an overlong slash, a surrogate, past U+10FFFF.
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        JSONWriter out;
        out.string(c.in);
        EXPECT_EQ(out.text(), c.written);
        EXPECT_TRUE(nlohmann::json::accept(out.text())) << out.text();
    }
}
