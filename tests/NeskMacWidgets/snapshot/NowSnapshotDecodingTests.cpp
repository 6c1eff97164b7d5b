/*
 * Feeds JSON texts to the snapshot decoder and checks that it yields the exact record or nothing
 * at all, never a partly filled one. Small builders assemble the texts, and matching builders give
 * the records expected from them, so a case spells out only what it varies. Tables then cover
 * accepted forms, the numeric rules for count and date, and rejected input. The last test repeats
 * the number rule under a locale with a decimal comma, which it sets for the whole process and
 * must put back.
 */
#include "snapshot/NowSnapshot.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace {

using nesk::NowSnapshot;
using Kind = NowSnapshot::Kind;

constexpr const char* idA = "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B";
constexpr const char* idB = "7D444840-9DC0-11D1-B245-5FFDCE74FAD2";

// Dereferences the parse result unchecked, so the text must be a valid UUID.
foundation::UUID uuid(const char* text) { return *foundation::UUID::parse(text); }

// Pastes body and id in as they are, without escaping, so that a case can also build a broken row.
// The defaults describe the same row as milk(); change the two together.
std::string row(const std::string& body = R"("title":"Buy milk","kind":"none")", const char* id = idA) {
    return std::string(R"({"id":")") + id + "\"," + body + "}";
}

// A well-formed snapshot with the given rows and extra top-level members.
std::string snapshot(const std::string& rows, const std::string& extra = "", const std::string& count = "1") {
    return R"({"date":740000000.5,"count":)" + count + R"(,"rows":[)" + rows + "]" + extra + "}";
}

// For 512 the text holds the object and 511 arrays. The depth must be at least 2, since with 1 the
// key "x" would have no value. The rows array is closed before "x" begins and adds nothing to the
// depth.
std::string nested(int depth) {
    // The top-level object is one level; "x" holds depth - 1 nested arrays.
    return snapshot("", R"(,"x":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
                            std::string(static_cast<std::size_t>(depth - 1), ']'));
}

NowSnapshot::Row milk() { return {uuid(idA), "Buy milk", std::nullopt, Kind::none}; }

// Has the same date and default count as snapshot(), so the two must change together. The date's
// half second is exact in binary, which lets records be compared for equality.
NowSnapshot base(std::int64_t count = 1, std::vector<NowSnapshot::Row> rows = {}, std::optional<std::string> next = {}) {
    return {foundation::Date{740000000.5}, count, std::move(rows), std::move(next)};
}

// One accepted text and the whole record it must decode to; the name appears in failure messages.
struct Accepted {
    const char* name;
    std::string json;
    NowSnapshot expected;
};

// What is tolerated here: absent or null optional members, unlisted keys with any valid JSON
// value, even repeated, keys in any order, one byte-order mark at the start, and a count that
// disagrees with the number of rows. Nesting of 512 levels is the deepest accepted; the rejecting
// test holds 513.
TEST(NowSnapshotDecoding, AcceptsWellFormedSnapshots) {
    const Accepted cases[] = {
        {"typical",
         R"({"date":740000000.5,"count":3,"rows":[)"
         R"({"id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","title":"Call the bank","meta":"Mon","kind":"overdue"},)"
         R"({"id":"7D444840-9DC0-11D1-B245-5FFDCE74FAD2","title":"Stand-up","meta":"09:30","kind":"time"}],)"
         R"("next":"1 more after these"})",
         base(3,
              {{uuid(idA), "Call the bank", "Mon", Kind::overdue}, {uuid(idB), "Stand-up", "09:30", Kind::time}},
              "1 more after these")},
        {"next absent", snapshot(row()), base(1, {milk()})},
        {"next null", snapshot(row(), R"(,"next":null)"), base(1, {milk()})},
        {"meta absent and null alike", snapshot(row(R"("title":"Buy milk","meta":null,"kind":"none")")),
         base(1, {milk()})},
        {"no rows, count kept", snapshot("", "", "0"), base(0)},
        {"no rows, count 5", snapshot("", "", "5"), base(5)},
        {"count 7 with three rows", snapshot(row() + "," + row() + "," + row(), "", "7"),
         base(7, {milk(), milk(), milk()})},
        {"lower-case id", snapshot(row(R"("title":"Buy milk","kind":"none")", "0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b")),
         base(1, {milk()})},
        {"unlisted keys ignored at both levels",
         snapshot(row(R"("title":"Buy milk","x":{"id":"no","kind":7},"kind":"none","y":[1,{"a":null}])"),
                  R"(,"Date":"no","extra":{"rows":5,"count":"x"},"z":[[true,false,null,"s",-1.5e3]])"),
         base(1, {milk()})},
        {"repeated unlisted keys", snapshot(row(), R"(,"x":1,"x":2)"), base(1, {milk()})},
        {"keys in any order", R"({"rows":[{"kind":"none","title":"Buy milk","id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B"}],"next":"n","count":1,"date":740000000.5})",
         base(1, {milk()}, "n")},
        {"every kind",
         snapshot(row(R"("title":"a","kind":"overdue")") + "," + row(R"("title":"b","kind":"time")") + "," +
                  row(R"("title":"c","kind":"place")") + "," + row(R"("title":"d","kind":"person")") + "," +
                  row(R"("title":"e","kind":"none")")),
         base(1, {{uuid(idA), "a", {}, Kind::overdue}, {uuid(idA), "b", {}, Kind::time}, {uuid(idA), "c", {}, Kind::place},
                  {uuid(idA), "d", {}, Kind::person}, {uuid(idA), "e", {}, Kind::none}})},
        {"escapes and empty texts", snapshot(row(R"("title":"\u00e9\ud83d\ude00\"\\\/\n","meta":"","kind":"none")"), R"(,"next":"")"),
         base(1, {{uuid(idA), "\xC3\xA9\xF0\x9F\x98\x80\"\\/\n", "", Kind::none}}, "")},
        {"byte-order mark ignored", "\xEF\xBB\xBF" + snapshot(row()), base(1, {milk()})},
        {"whitespace around tokens", " \t\r\n" + snapshot(row()) + " \n", base(1, {milk()})},
        {"nesting 512 deep", nested(512), base()},
    };
    for (const auto& c : cases) {
        const auto decoded = NowSnapshot::decodeJSON(c.json);
        // The assertion guards the dereferences below, so the first text that fails to decode ends
        // the whole test.
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(*decoded, c.expected) << c.name;
        EXPECT_EQ(decoded->count, c.expected.count) << c.name;
        // Keeps an absent next apart from an empty one, which the escapes case has.
        EXPECT_EQ(decoded->next.has_value(), c.expected.next.has_value()) << c.name;
    }
}

// A spelling of count, pasted into the snapshot unquoted, so it may be a value of any JSON type.
struct Number {
    const char* text;
    std::optional<std::int64_t> count;  // nothing: the snapshot is rejected
};

// The value decides, not the spelling: "70e-1" is 70 times 0.1, thus 7, and is accepted, while
// "7.5" is not. The decision has to be made on the digits, because a double has only 53 bits of
// precision: it would turn "1e-400" into 0 and could not tell the largest 64-bit value from the
// one after it. Exponents too long for an integer type must work as well: with a zero in front the
// value is still 0, with a 1 it is out of range.
TEST(NowSnapshotDecoding, CountIsAnyNumberWithAnIntegerValueIn64Bits) {
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const Number cases[] = {
        {"7", 7},
        {"7.0", 7},
        {"7e0", 7},
        {"7E+0", 7},
        {"70e-1", 7},
        {"0.7e1", 7},
        {"-0", 0},
        {"0.0e-5", 0},
        {"0e99999999999999999999", 0},
        {"-12", -12},
        {"9223372036854775807", max},
        {"9223372036854775807.000", max},
        {"-9223372036854775808", min},
        {"-9223372036854775808e0", min},
        {"-922337203685477580.8e1", min},
        {"7.5", std::nullopt},
        {"7.0000000000000000001", std::nullopt},  // a double would round it to 7
        {"1e-400", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775808.0", std::nullopt},
        {"-9223372036854775809", std::nullopt},  // a double would round it to -2^63
        {"-9223372036854775808.5", std::nullopt},
        {"9.3e18", std::nullopt},
        {"1e19", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {"\"7\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[7]", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoded = NowSnapshot::decodeJSON(snapshot("", "", c.text));
        // Compares presence first, so that the value is read only where both sides have one.
        ASSERT_EQ(decoded.has_value(), c.count.has_value()) << c.text;
        if (decoded) {
            EXPECT_EQ(decoded->count, *c.count) << c.text;
        }
    }
}

// Unlike count, a date may have a fraction and may exceed 64 bits. Integers beyond that range
// become the nearest double: 18446744073709551615 is read as 2 to the power 64. The range runs
// from the smallest subnormal, 5e-324, to the largest finite magnitude.
TEST(NowSnapshotDecoding, DateIsAnyFiniteNumber) {
    const std::pair<const char*, double> cases[] = {
        {"0", 0.0},
        {"-1.5", -1.5},
        {"740000000.123456789", 740000000.123456789},
        {"1e300", 1e300},
        {"-1.7976931348623157e308", -1.7976931348623157e308},
        {"5e-324", 5e-324},
        {"18446744073709551615", 18446744073709551615.0},
        {"-9223372036854775809", -9223372036854775809.0},
    };
    for (const auto& [text, seconds] : cases) {
        const auto decoded = NowSnapshot::decodeJSON(std::string(R"({"count":0,"rows":[],"date":)") + text + "}");
        ASSERT_TRUE(decoded) << text;
        // Exact equality on purpose: the parser must round as the compiler does for the literal in
        // the table.
        EXPECT_EQ(decoded->date.timeIntervalSinceReferenceDate, seconds) << text;
    }
}

// Most cases spoil one thing in an otherwise good snapshot. Many put the damage into the unlisted
// key "x", which shows that an ignored value must still be valid JSON, down to its UTF-8 and the
// range of its numbers: 1e400 is refused even there. A single bad row rejects the whole snapshot
// instead of being dropped. A key the record reads may not be repeated, even if one of its values
// is null.
TEST(NowSnapshotDecoding, RejectsAnythingThatIsNotExactlyASnapshot) {
    const std::string good = snapshot(row());
    // Shows that the unspoiled text is accepted; otherwise the cases built from it could be
    // rejected for an unrelated reason.
    ASSERT_TRUE(NowSnapshot::decodeJSON(good));
    // Texts with a NUL inside are built with an explicit length, such as 7 for a comma, the NUL,
    // the quoted x, a colon and 1. Without it the string would end at the NUL, and the case would
    // merely repeat the trailing comma.
    const std::pair<const char*, std::string> cases[] = {
        // Not JSON, or not an object at the top.
        {"empty", ""},
        {"whitespace", "  "},
        {"null", "null"},
        {"array", "[" + good + "]"},
        {"string", "\"{}\""},
        {"number", "7"},
        {"cut short", good.substr(0, good.size() - 1)},
        {"second value", good + good},
        {"trailing text", good + " x"},
        {"NUL after", good + std::string(1, '\0')},
        {"NUL then anything", good + std::string(1, '\0') + "{[garbage"},
        {"NUL between tokens", snapshot(row(), std::string(",\0\"x\":1", 7))},
        {"raw NUL in a string", snapshot(row(), std::string(",\"x\":\"a\0b\"", 10))},
        {"trailing comma in object", snapshot(row(), ",")},
        {"trailing comma in array", snapshot(row() + ",")},
        {"line comment", "// c\n" + good},
        {"block comment", snapshot(row(), "/* c */")},
        {"NaN", snapshot(row(), R"(,"x":NaN)")},
        {"Infinity", snapshot(row(), R"(,"x":-Infinity)")},
        {"leading zero", snapshot(row(), R"(,"x":01)")},
        {"bare fraction", snapshot(row(), R"(,"x":.5)")},
        {"plus sign", snapshot(row(), R"(,"x":+1)")},
        {"number overflowing a double", snapshot(row(), R"(,"x":1e400)")},
        {"single quotes", snapshot(row(), R"(,'x':1)")},
        {"unquoted key", snapshot(row(), R"(,x:1)")},
        {"raw newline in a string", snapshot(row(), ",\"x\":\"a\nb\"")},
        {"raw tab in a string", snapshot(row(), ",\"x\":\"a\tb\"")},
        {"raw control byte in a key", snapshot(row(), ",\"\x01\":1")},
        {"bad escape", snapshot(row(), R"(,"x":"\x41")")},
        {"lone surrogate escape", snapshot(row(), R"(,"x":"\ud800")")},
        {"invalid UTF-8", snapshot(row(), ",\"x\":\"\xC3\x28\"")},
        {"overlong UTF-8", snapshot(row(), ",\"x\":\"\xC0\xAF\"")},
        {"UTF-8 surrogate", snapshot(row(), ",\"x\":\"\xED\xA0\x80\"")},
        {"stray continuation byte", snapshot(row(), ",\"x\":\"\x80\"")},
        {"cut UTF-8 sequence", snapshot(row(), ",\"x\":\"\xE2\x82\"")},
        {"code point past U+10FFFF", snapshot(row(), ",\"x\":\"\xF4\x90\x80\x80\"")},
        {"invalid UTF-8 in a title", snapshot(row("\"title\":\"\xFF\",\"kind\":\"none\""))},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + good},
        {"byte-order mark after space", " \xEF\xBB\xBF" + good},
        {"UTF-16 byte-order mark", "\xFF\xFE" + good},
        {"nesting 513 deep", nested(513)},
        {"nesting 100000 deep", nested(100000)},
        // Required keys missing or null.
        {"date missing", R"({"count":1,"rows":[]})"},
        {"count missing", R"({"date":1,"rows":[]})"},
        {"rows missing", R"({"date":1,"count":1})"},
        {"date null", R"({"date":null,"count":1,"rows":[]})"},
        {"rows null", R"({"date":1,"count":1,"rows":null})"},
        {"id missing", snapshot(R"({"title":"t","kind":"none"})")},
        {"title missing", snapshot(row(R"("kind":"none")"))},
        {"kind missing", snapshot(row(R"("title":"t")"))},
        {"id null", snapshot(R"({"id":null,"title":"t","kind":"none"})")},
        {"title null", snapshot(row(R"("title":null,"kind":"none")"))},
        {"kind null", snapshot(row(R"("title":"t","kind":null)"))},
        // Wrong types and values.
        {"date as a date text", R"({"date":"2024-06-10T08:00:00Z","count":1,"rows":[]})"},
        {"date as a boolean", R"({"date":true,"count":1,"rows":[]})"},
        {"rows as an object", R"({"date":1,"count":1,"rows":{}})"},
        {"rows as a string", R"({"date":1,"count":1,"rows":"[]"})"},
        {"row as a string", snapshot(R"("row")")},
        {"row as null", snapshot(row() + ",null")},
        {"row as an array", snapshot("[]")},
        {"next as a number", snapshot(row(), R"(,"next":1)")},
        {"next as an array", snapshot(row(), R"(,"next":["a"])")},
        {"title as a number", snapshot(row(R"("title":1,"kind":"none")"))},
        {"meta as a number", snapshot(row(R"("title":"t","meta":5,"kind":"none")"))},
        {"meta as an object", snapshot(row(R"("title":"t","meta":{},"kind":"none")"))},
        {"id as a number", snapshot(R"({"id":1,"title":"t","kind":"none"})")},
        {"id not a UUID", snapshot(row(R"("title":"t","kind":"none")", "not-a-uuid"))},
        {"id in braces", snapshot(row(R"("title":"t","kind":"none")", "{0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B}"))},
        {"kind in capitals", snapshot(row(R"("title":"t","kind":"Overdue")"))},
        {"kind with a space", snapshot(row(R"("title":"t","kind":"none ")"))},
        {"kind empty", snapshot(row(R"("title":"t","kind":"")"))},
        {"kind unknown", snapshot(row(R"("title":"t","kind":"later")"))},
        {"one bad row among good ones",
         snapshot(row() + "," + row() + "," + row(R"("title":"t","kind":"Overdue")") + "," + row())},
        {"one bad id among good rows", snapshot(row() + "," + row(R"("title":"t","kind":"none")", "0F8E2A4C"))},
        // A key the record reads, given twice.
        {"date twice", R"({"date":1,"date":2,"count":1,"rows":[]})"},
        {"rows twice", R"({"date":1,"count":1,"rows":[],"rows":[]})"},
        {"next twice", snapshot(row(), R"(,"next":null,"next":"a")")},
        {"title twice", snapshot(row(R"("title":"a","title":"b","kind":"none")"))},
        {"meta twice", snapshot(row(R"("title":"a","meta":"x","meta":null,"kind":"none")"))},
    };
    // An expectation, not an assertion, so one run reports every text wrongly accepted. The name
    // is printed instead of the text, which may hold NULs or 100000 brackets.
    for (const auto& [name, json] : cases) EXPECT_FALSE(NowSnapshot::decodeJSON(json)) << name;
}

// Checks each kind in both directions. The hash must equal that of the raw text, and near misses
// in case, spacing or length must give nothing.
TEST(NowSnapshotKind, RawValuesAndTheirHash) {
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::overdue, "overdue"}, {Kind::time, "time"}, {Kind::place, "place"}, {Kind::person, "person"}, {Kind::none, "none"}};
    for (const auto& [kind, text] : kinds) {
        EXPECT_EQ(nesk::rawValue(kind), text);
        EXPECT_EQ(nesk::kindFromRawValue(text), kind);
        EXPECT_EQ(std::hash<Kind>{}(kind), std::hash<std::string_view>{}(text));
    }
    for (const char* text : {"Overdue", "NONE", " time", "place ", "", "persons"}) {
        EXPECT_FALSE(nesk::kindFromRawValue(text)) << text;
    }
}

}  // namespace

namespace {

// Switches LC_NUMERIC to a locale whose decimal point is a comma. Where none is installed, builds
// de_DE into a temporary folder with localedef (about a second) when its sources are present.
bool useCommaLocale(std::string& builtFolder) {
    for (const char* name : {"de_DE.UTF-8", "pl_PL.UTF-8", "fr_FR.UTF-8"}) {
        // setlocale gives null and changes nothing when a locale is not installed, so the next
        // name can be tried.
        if (std::setlocale(LC_NUMERIC, name)) return true;
    }
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return false;
    // A writable array, because mkdtemp replaces the six X's in place.
    char folder[] = "/tmp/nesk-locale-XXXXXX";
    if (!::mkdtemp(folder)) return false;
    // Handed to the caller before localedef runs, so the folder is removed even when the build
    // fails.
    builtFolder = folder;
    const std::string command = "localedef -i de_DE -f UTF-8 " + builtFolder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    ::setenv("LOCPATH", folder, 1);
    // glibc searches the folder named by LOCPATH, so this name now finds the locale just built.
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

// The parser spells the decimal point of a number in the C locale's way; the count rule must not
// read "7,5" (7.5 under a comma locale) as 7.
TEST(NowSnapshotDecoding, CountRuleHoldsUnderACommaDecimalLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string the pointer refers to.
    const std::string saved = previous ? previous : "C";
    std::string builtFolder;
    const bool found = useCommaLocale(builtFolder);
    if (!builtFolder.empty()) std::filesystem::remove_all(builtFolder);  // a loaded locale stays mapped
    // In CI (CI=true) nothing skips: a machine that cannot build such a locale fails.
    if (!found && std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true")
        FAIL() << "no locale with a comma decimal point is available";
    // Nothing to restore on this path: without a usable locale, LC_NUMERIC was never changed.
    if (!found) GTEST_SKIP() << "no locale with a comma decimal point is available";
    const auto fraction = NowSnapshot::decodeJSON(R"({"date":1.5,"count":7.5,"rows":[]})");
    const auto whole = NowSnapshot::decodeJSON(R"({"date":1.5,"count":7.0,"rows":[]})");
    // Both texts are decoded before this and checked only after it: a failed assertion returns at
    // once and would leave the comma locale to the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_FALSE(fraction);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->count, 7);
    // The date must keep its half second too; a reader that stopped at the point would give 1.
    EXPECT_EQ(whole->date.timeIntervalSinceReferenceDate, 1.5);
}

}  // namespace
