/*
 * Checks the binary and XML property-list codecs from both sides: values that must come back
 * equal, values that must be refused when written, and input that must be refused when read. The
 * two round-trip tests share one table, while the other tests build their own rows. Input the
 * encoder would not write comes from patching a valid encoding, from nestedArrays, which writes
 * the bytes by hand, or from the stored_bytes helpers. The patches and the hand-written list rely
 * on the binary layout: an 8-byte magic, the objects, a table of their offsets and a 32-byte
 * trailer.
 */
#include "support/StoredBytes.hpp"

#include "foundation/PropertyList.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using foundation::Date;
using foundation::PropertyList;

namespace {

// The view is copied by length, so a NUL inside it is kept; a plain literal passed here is still
// measured only up to its first NUL.
PropertyList::Data bytes(std::string_view text) { return PropertyList::Data(text.begin(), text.end()); }

// The depth counts the arrays around the integer and not the integer itself: nested(2) is [[1]]
// and nested(0) is the bare 1.
PropertyList nested(int depth) {
    PropertyList value = std::int64_t{1};
    for (int i = 0; i < depth; ++i) value = PropertyList::Array{value};
    return value;
}

// One row for both round-trip tests. The binary test expects equality for each row and does not
// look at xmlKeepsIt.
struct RoundTrip {
    const char* name;
    PropertyList value;
    bool xmlKeepsIt;  // the XML form keeps dates to the whole second only
};

// The table is built on the first call and lives until the program ends, so the references the
// loops bind into it stay valid.
const std::vector<RoundTrip>& roundTrips() {
    // The negative fractional dates are there because dropping a fraction can go two ways below
    // zero: -0.5 truncates to 0 but rounds down to -1.
    static const std::vector<RoundTrip> cases = {
        {"empty data", PropertyList::Data{}, true},
        {"data with every byte kind", PropertyList::Data{0x00, 0xFF, 0x7F, 0x80, '{', '"'}, true},
        {"empty text", std::string(), true},
        {"ASCII text", "nesk", true},
        {"non-ASCII text", std::string("h\xC3\xA9llo \xF0\x9F\x8E\xA4 \xE2\x80\x94"), true},
        {"zero", std::int64_t{0}, true},
        {"negative integer", std::int64_t{-1}, true},
        {"smallest integer", std::numeric_limits<std::int64_t>::min(), true},
        {"largest integer", std::numeric_limits<std::int64_t>::max(), true},
        {"fractional real", 1726000000.123456, true},
        {"negative tiny real", -1e-300, true},
        {"true", true, true},
        {"false", false, true},
        {"reference date", Date{0}, true},
        {"whole-second date", Date{-86400}, true},
        {"fractional date", Date{757382400.25}, false},
        {"date just before the reference date", Date{-0.5}, false},
        {"negative fractional date", Date{-1.5}, false},
        {"empty array", PropertyList::Array{}, true},
        {"empty dictionary", PropertyList::Dictionary{}, true},
        {"mixed array", PropertyList::Array{"a", 1, 2.5, true, bytes("x"), PropertyList::Array{}}, true},
        {"nested dictionary",
         PropertyList::Dictionary{{"action", "add"},
                                  {"at", 1.7e9 + 0.25},
                                  {"n\xC3\xA9sted", PropertyList::Dictionary{{"list", PropertyList::Array{1, 2}}}}},
         true},
        {"deepest nesting", nested(foundation::maximumPropertyListDepth), true},
    };
    return cases;
}

TEST(PropertyList, EveryKindSurvivesTheBinaryForm) {
    for (const auto& [name, value, xmlKeepsIt] : roundTrips()) {
        SCOPED_TRACE(name);
        const auto encoded = foundation::encodeBinaryPropertyList(value);
        ASSERT_TRUE(encoded);
        // The next line forms begin() + 8, which is valid only when there are at least eight
        // bytes.
        ASSERT_GE(encoded->size(), 8u);
        EXPECT_EQ(std::string(encoded->begin(), encoded->begin() + 8), "bplist00");
        // The result is compared without being dereferenced, so a refused encoding shows up as an
        // ordinary mismatch instead of a read through an empty result.
        EXPECT_EQ(foundation::decodeBinaryPropertyList(*encoded), value);
    }
}

TEST(PropertyList, EveryKindSurvivesTheXMLForm) {
    for (const auto& [name, value, xmlKeepsIt] : roundTrips()) {
        SCOPED_TRACE(name);
        const std::string xml = foundation::encodeXMLPropertyList(value);
        // The XML encoder reports refusal with an empty string, so this search also catches a
        // value that was wrongly refused.
        ASSERT_NE(xml.find("<plist"), std::string::npos);
        const auto decoded = foundation::decodeXMLPropertyList(xml);
        ASSERT_TRUE(decoded);
        // For a date with a fraction the test asks only that the text decodes, as the value read
        // back may differ.
        if (xmlKeepsIt) {
            EXPECT_EQ(*decoded, value);
        }
    }
}

TEST(PropertyList, DatesKeepMicrosecondsAndTheirSign) {
    // Both signs are covered, from a single microsecond out to the limits of a signed 32-bit count
    // of seconds.
    for (const double seconds : {-0.000001, -0.75, 0.75, -1234567.5, 2147483647.0, -2147483648.0}) {
        SCOPED_TRACE(seconds);
        // The encoder's result is dereferenced unchecked, so a value added to the list above must
        // be a date the binary form accepts.
        const auto decoded = foundation::decodeBinaryPropertyList(*foundation::encodeBinaryPropertyList(Date{seconds}));
        ASSERT_TRUE(decoded && decoded->is<Date>());
        // The tolerance is small enough to catch a lost sign even at the smallest value: +0.000001
        // in place of -0.000001 is 0.000002 away.
        EXPECT_NEAR(decoded->get<Date>()->timeIntervalSinceReferenceDate, seconds, 1e-6);
    }
}

TEST(PropertyList, ValuesTheFormsCannotCarryAreNotWritten) {
    // The lengths and bytes are exact. "a\0b" needs its length of 3, or the string would end at
    // the NUL. C0 AF spells U+002F in two bytes where one is enough, ED A0 80 works out to U+D800,
    // and E2 announces three bytes of which only two are present.
    const struct {
        const char* name;
        PropertyList value;
    } cases[] = {
        {"text with a NUL", std::string("a\0b", 3)},
        {"text that is not UTF-8", std::string("caf\xE9")},
        {"overlong UTF-8", std::string("\xC0\xAF")},
        {"UTF-16 surrogate in UTF-8", std::string("\xED\xA0\x80")},
        {"truncated UTF-8", std::string("\xE2\x80")},
        {"key that is not UTF-8", PropertyList::Dictionary{{std::string("\xFF"), 1}}},
        {"bad text deep inside", PropertyList::Array{PropertyList::Dictionary{{"k", std::string("\xFE")}}}},
        {"date before 1932", Date{-3e9}},
        {"date after 2069", Date{3e9}},
        {"date that is not a number", Date{std::numeric_limits<double>::quiet_NaN()}},
        {"nesting too deep", nested(foundation::maximumPropertyListDepth + 1)},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        // Both encoders must agree on each row, though they refuse differently: the binary one
        // returns an empty result and the XML one an empty string.
        EXPECT_FALSE(foundation::encodeBinaryPropertyList(value));
        EXPECT_EQ(foundation::encodeXMLPropertyList(value), "");
    }
}

TEST(PropertyList, MalformedBinaryInputIsRejected) {
    const auto valid = *foundation::encodeBinaryPropertyList(PropertyList::Dictionary{{"k", PropertyList::Array{"v", 2}}});
    PropertyList::Data badOffsetSize = valid;
    // The trailer starts at size - 32 and this field is its seventh byte, so it sits at size - 32
    // + 6 = size - 26.
    badOffsetSize[badOffsetSize.size() - 26] = 0;  // trailer: size of an offset-table entry
    PropertyList::Data topBeyondEnd = valid;
    // The index takes eight bytes, most significant first, from size - 16 to size - 9. Changing
    // the lowest one to 0x7F asks for object 127 in a list with only a handful of objects.
    topBeyondEnd[topBeyondEnd.size() - 9] = 0x7F;  // trailer: index of the top object
    PropertyList::Data selfReference = *foundation::encodeBinaryPropertyList(PropertyList::Array{1});
    // Byte 8, right after the magic, is the array's marker and byte 9 its one-byte reference. This
    // holds as long as the encoder writes the outer array first, as object 0, and uses one-byte
    // references for so small a list.
    selfReference[9] = 0x00;  // the array's only element refers to the array itself
    // The garbage row is 55 bytes long, more than the 40 that magic and trailer take together, so
    // a check of the length alone cannot refuse it. The row cut short loses its last byte, which
    // shifts each trailer field, since the trailer is found from the end.
    const struct {
        const char* name;
        PropertyList::Data input;
    } cases[] = {
        {"nothing", {}},
        {"magic alone", bytes("bplist00")},
        {"magic and garbage", bytes("bplist00 this is not a property list at all, not at all")},
        {"XML text", bytes(foundation::encodeXMLPropertyList(1))},
        {"JSON text", bytes(R"({"date": 0, "count": 1, "rows": []})")},
        {"valid form cut short", PropertyList::Data(valid.begin(), valid.end() - 1)},
        {"offset entries of size zero", badOffsetSize},
        {"top object beyond the table", topBeyondEnd},
        {"array that contains itself", selfReference},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(foundation::decodeBinaryPropertyList(input));
    }
}

// A binary list of arrays nested `levels` deep around an empty array, written out by hand because the
// encoder refuses such depths: object i is an array holding object i + 1.
PropertyList::Data nestedArrays(std::uint32_t levels) {
    PropertyList::Data out = bytes("bplist00");
    // Writes the lowest `width` bytes of a number, most significant first, as the format stores
    // them: put(0x0102, 4) appends 00 00 01 02.
    const auto put = [&](std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    std::vector<std::uint32_t> offsets;
    // Each array takes five bytes, so object i starts at 8 + 5 * i. With two levels the offsets
    // are 8, 13 and 18, and the table begins at 19.
    for (std::uint32_t i = 0; i < levels; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        // The high half of the marker, A, means an array and the low half is its count, here 1.
        // The reference after it must be as wide as the trailer says, four bytes.
        out.push_back(0xA1);
        put(i + 1, 4);
    }
    // The empty array comes last and gets index `levels`, which is what the last reference written
    // in the loop points at.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.push_back(0xA0);
    const auto table = out.size();
    for (const auto offset : offsets) put(offset, 4);
    // The 32-byte trailer: six bytes left at zero, the width of an offset, the width of a
    // reference, then the object count, the index of the top object and the position of the table,
    // eight bytes each.
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(4);
    put(offsets.size(), 8);
    put(0, 8);
    put(table, 8);
    return out;
}

TEST(PropertyList, NestingIsBoundedBeforeTheBinaryFormIsRead) {
    // Starting from an empty array and wrapping it as many times as the limit allows gives the
    // same shape as nestedArrays builds for that number of levels.
    PropertyList deepest = PropertyList::Array{};
    for (int i = 0; i < foundation::maximumPropertyListDepth; ++i) deepest = PropertyList::Array{deepest};
    EXPECT_EQ(foundation::decodeBinaryPropertyList(nestedArrays(foundation::maximumPropertyListDepth)), deepest);
    EXPECT_FALSE(foundation::decodeBinaryPropertyList(nestedArrays(foundation::maximumPropertyListDepth + 1)));
    // Deep enough to overflow the stack of a recursive reader.
    EXPECT_FALSE(foundation::decodeBinaryPropertyList(nestedArrays(1'000'000)));
}

// Every prefix and many single-byte changes of a valid encoding decode to a value or to nothing, never a crash.
TEST(PropertyList, DamagedBinaryInputNeverCrashes) {
    const auto valid = *foundation::encodeBinaryPropertyList(PropertyList::Dictionary{
        {"title", "Call the dentist"}, {"at", 1.7e9}, {"when", Date{1}}, {"rows", PropertyList::Array{bytes("xy"), true, -7}}});
    // The loop stops before the full size, so each span lacks at least the last byte and must be
    // refused. Length 0 covers empty input.
    for (std::size_t length = 0; length < valid.size(); ++length)
        EXPECT_FALSE(foundation::decodeBinaryPropertyList(std::span(valid.data(), length))) << length;
    // A fixed seed gives the same sequence of changes on each run, so a round that fails can be
    // repeated.
    std::mt19937 random(42);
    for (int round = 0; round < 3000; ++round) {
        auto damaged = valid;
        // The new byte may equal the old one or leave a readable list, so neither success nor
        // refusal can be expected here and the result is dropped.
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        (void)foundation::decodeBinaryPropertyList(damaged);
    }
}

// Reading costs in proportion to the stored size: a list is accepted exactly when its value written out
// in full (one unit per object, one per byte of data) stays within 16 units per stored byte.
TEST(PropertyList, ExpansionIsBoundedByTheStoredSize) {
    // Each level is an array that refers twice to the next one, so 30 levels stand for 2^30 =
    // 1,073,741,824 values in fewer than 250 bytes.
    const auto bomb = stored_bytes::expandingArrays(30);
    ASSERT_LT(bomb.size(), 250u);
    EXPECT_FALSE(foundation::decodeBinaryPropertyList(bomb));
    EXPECT_FALSE(foundation::decodeBinaryPropertyListData(bomb));
    // Two levels expand to 1 + 2 + 4 = 7 units, far below the bound, so sharing objects is not
    // refused in itself.
    EXPECT_EQ(foundation::decodeBinaryPropertyList(stored_bytes::expandingArrays(2)),
              PropertyList(PropertyList::Array{PropertyList::Array{true, true}, PropertyList::Array{true, true}}));

    // One array holding 20 references to one data object: 1 + 20 * (1 + length) units.
    constexpr std::size_t count = 20;
    for (std::size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        const auto shared = stored_bytes::arrayOfSharedData(count, length);
        // The leading 1 is the outer array and each reference counts the data object again. At
        // length 40 that makes 1 + 20 * 41 = 821 units, compared with 16 times the real size of
        // the bytes.
        const bool withinBound = 1 + count * (1 + length) <= 16 * shared.size();
        const auto decoded = foundation::decodeBinaryPropertyList(shared);
        EXPECT_EQ(decoded.has_value(), withinBound);
        if (decoded) {
            // The helper has to fill its data with 0x2A for this comparison to hold.
            EXPECT_EQ(*decoded, PropertyList(PropertyList::Array(count, PropertyList::Data(length, 0x2A))));
        }
    }
}

TEST(PropertyList, TheEncoderRefusesWhatAReaderWouldRefuse) {
    // The writer keeps equal texts once, so repeating a long text makes a small list with a large value.
    const std::string line(200, 'x');
    // Written out in full the list holds 500 * 200 = 100,000 characters, but its stored form has
    // the line once and 500 references to it.
    EXPECT_FALSE(foundation::encodeBinaryPropertyList(PropertyList::Array(500, line)));
    // Repetition as such must still encode: a row repeats only 21 characters of keys and texts and
    // needs stored bytes of its own for its references.
    const PropertyList rows = PropertyList::Array(500, PropertyList::Dictionary{{"kind", "none"}, {"title", "Buy milk"}});
    const auto encoded = foundation::encodeBinaryPropertyList(rows);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(foundation::decodeBinaryPropertyList(*encoded), rows);
}

TEST(PropertyList, ABlobIsToldFromOtherKindsWithoutConverting) {
    // The blob of 70,000 bytes needs a length wider than two bytes, as 65,535 is the most two can
    // hold.
    const struct {
        const char* name;
        PropertyList::Data input;
        std::optional<PropertyList::Data> expected;
    } cases[] = {
        {"a blob", *foundation::encodeBinaryPropertyList(bytes("{\"count\": 1}")), bytes("{\"count\": 1}")},
        {"an empty blob", *foundation::encodeBinaryPropertyList(PropertyList::Data{}), PropertyList::Data{}},
        {"a long blob", *foundation::encodeBinaryPropertyList(PropertyList::Data(70000, 7)), PropertyList::Data(70000, 7)},
        {"a text", *foundation::encodeBinaryPropertyList("{}"), std::nullopt},
        {"an array of blobs", *foundation::encodeBinaryPropertyList(PropertyList::Array{bytes("x")}), std::nullopt},
        {"a dictionary", *foundation::encodeBinaryPropertyList(PropertyList::Dictionary{{"k", bytes("x")}}), std::nullopt},
        {"arrays that expand to a billion values", stored_bytes::expandingArrays(30), std::nullopt},
        {"a blob cut short", [] {
             auto cut = *foundation::encodeBinaryPropertyList(bytes("abcdef"));
             // In the marker 4 means data and E is 14, the largest length that fits in the marker
             // itself. Fourteen bytes would run past the six real ones into the offset table and
             // the trailer.
             cut[8] = 0x4E;  // claims 14 bytes where there are 6
             return cut;
         }(), std::nullopt},
        {"not a binary list", bytes("{\"count\": 1}"), std::nullopt},
    };
    for (const auto& [name, input, expected] : cases) {
        SCOPED_TRACE(name);
        const auto blob = foundation::decodeBinaryPropertyListData(input);
        // Turning the result into an optional keeps the empty blob, a value of length zero, apart
        // from no blob at all.
        EXPECT_EQ(blob ? std::optional(*blob) : std::nullopt, expected);
    }
}

// XML 1.0 cannot carry most C0 control characters, not even as character references; a value holding
// one has no XML form, while the binary form keeps it.
TEST(PropertyList, TextsXMLCannotCarryHaveNoXMLForm) {
    // EF BF BE and EF BF BF are well-formed UTF-8 for U+FFFE and U+FFFF, so the binary form takes
    // them, but XML leaves both out of its character set.
    const struct {
        const char* name;
        PropertyList value;
        bool xmlCarriesIt;
    } cases[] = {
        {"SOH", std::string("a\x01b"), false},
        {"ESC", std::string("\x1B[0m"), false},
        {"U+FFFE", std::string("\xEF\xBF\xBE"), false},
        {"U+FFFF", std::string("\xEF\xBF\xBF"), false},
        {"a key with BEL", PropertyList::Dictionary{{"\x07", 1}}, false},
        {"deep inside", PropertyList::Array{PropertyList::Dictionary{{"k", std::string("\x1F")}}}, false},
        {"tab and line feed", std::string("a\tb\nc"), true},
        {"DEL and U+FFFD", std::string("\x7F\xEF\xBF\xBD"), true},
        {"markup characters", std::string("<a href=\"x\">&amp;</a>"), true},
    };
    for (const auto& [name, value, xmlCarriesIt] : cases) {
        SCOPED_TRACE(name);
        const std::string xml = foundation::encodeXMLPropertyList(value);
        EXPECT_EQ(!xml.empty(), xmlCarriesIt) << xml;
        if (xmlCarriesIt) {
            // Markup has to be escaped on the way out and restored exactly once: the text "&amp;"
            // must come back as those five characters, not as a single ampersand.
            EXPECT_EQ(foundation::decodeXMLPropertyList(xml), value);
        }
        // This part runs for each row, so a text refused by XML is still shown to be a sound value
        // in itself.
        const auto binary = foundation::encodeBinaryPropertyList(value);
        ASSERT_TRUE(binary);
        EXPECT_EQ(foundation::decodeBinaryPropertyList(*binary), value);
    }
}

TEST(PropertyList, MalformedXMLInputIsRejected) {
    // The third text closes the plist while its dict is open and the fourth ends inside the array.
    // The last one is well-formed XML, so it has to be refused for its content.
    for (const char* text : {"", "not xml", "<plist version=\"1.0\"><dict><key>k</key></plist>",
                             "<plist version=\"1.0\"><array><string>a</string>", "<plist><uid>1</uid></plist>"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(foundation::decodeXMLPropertyList(text));
    }
}

}  // namespace
