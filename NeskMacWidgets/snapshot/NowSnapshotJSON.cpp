// The JSON form of the Now snapshot: the all-or-nothing decoder and the writer encoding.
//
// Decoding rules:
// - The text is strict RFC 8259 JSON, checked to its last byte even where keys are ignored: no comments,
//   trailing commas, NaN/Infinity, leading zeros, single quotes, raw control characters in strings,
//   invalid UTF-8 (overlong forms, surrogates, stray continuation bytes), NUL bytes, or text after
//   the value.
//   A number too large for a double (1e400) fails too, wherever it stands (RFC 8259 section 9 lets a
//   reader set that limit).
// - The top-level value is an object with "date" (any number), "count" (a number whose value is an
//   integer in the signed 64-bit range, however written: 7, 7.0, 7e0 and 70e-1 are all 7) and "rows"
//   (an array of row objects), and optionally "next" (string or null). A row has "id" (a UUID in its
//   36-character form), "title" (string), "kind" (one of the five raw texts, exactly), and optionally
//   "meta" (string or null). Other keys are ignored, and keys are matched byte for byte.
// - Containers nest at most 512 deep (the top-level object counts as one); deeper text fails instead
//   of costing unbounded memory or stack.
// - A UTF-8 byte-order mark at the very start is ignored: RFC 8259 section 8.1 forbids writers to add
//   one but lets readers ignore it, and the text is the same snapshot with or without it. A mark
//   anywhere else is not JSON and fails.
// - A key that the record reads, written twice in the same object, fails the decoding: the two values
//   make the data ambiguous, and decoding is all or nothing. Repeated keys inside ignored content are
//   not looked at, since nothing reads them.
//
// The decoder is a single SAX pass that builds the record as the parser walks the text: no document
// tree is built, and each string is copied once from the parser into the record.
#include "snapshot/NowSnapshot.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <limits>

namespace nesk {
namespace {

constexpr std::size_t maximumDepth = 512;

// The value of a JSON number text when it is an integer in the signed 64-bit range, judged on the
// exact decimal value (a double would round 9223372036854775808 or 7.0000000000000000001 into range).
std::optional<std::int64_t> exactInteger(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);

    std::size_t pos = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    const std::string_view integerPart = text.substr(0, pos);
    std::string_view fractionPart;
    // The parser hands the number over with its decimal point replaced by the C locale's (a comma
    // under LC_NUMERIC=de_DE, say), so any character other than an exponent mark stands for it here.
    if (pos < text.size() && text[pos] != 'e' && text[pos] != 'E') {
        const std::size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        fractionPart = text.substr(start, pos - start);
    }
    // Exponents are saturated far beyond any length a text can have, so the sums below cannot overflow.
    constexpr std::int64_t exponentBound = 1'000'000'000'000;
    std::int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negativeExponent = text[pos++] == '-';
        for (; pos < text.size(); ++pos) {
            if (exponent < exponentBound) exponent = exponent * 10 + (text[pos] - '0');
        }
        if (negativeExponent) exponent = -exponent;
    }

    // The digits integerPart + fractionPart times 10^(exponent - fraction length).
    const std::size_t length = integerPart.size() + fractionPart.size();
    const auto digitAt = [&](std::size_t i) {
        return i < integerPart.size() ? integerPart[i] : fractionPart[i - integerPart.size()];
    };
    std::size_t first = 0;
    while (first < length && digitAt(first) == '0') ++first;
    if (first == length) return 0;
    std::size_t last = length - 1;
    while (digitAt(last) == '0') --last;
    const std::int64_t scale = exponent - static_cast<std::int64_t>(fractionPart.size()) +
                               static_cast<std::int64_t>(length - 1 - last);
    if (scale < 0) return std::nullopt;  // a fraction remains
    const std::int64_t significantDigits = static_cast<std::int64_t>(last - first + 1);
    if (significantDigits + scale > 19) return std::nullopt;  // at least 10^19

    std::uint64_t magnitude = 0;  // fewer than 20 digits fit
    for (std::size_t i = first; i <= last; ++i) magnitude = magnitude * 10 + static_cast<std::uint64_t>(digitAt(i) - '0');
    for (std::int64_t i = 0; i < scale; ++i) magnitude *= 10;

    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > maximum + 1) return std::nullopt;
        return magnitude == maximum + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maximum) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// Builds the snapshot from the parser's events; any event that does not fit the record stops the parse.
class SnapshotReader {
public:
    using json = nlohmann::json;

    std::optional<NowSnapshot> take() {
        if (place_ != Place::done) return std::nullopt;
        return std::move(snapshot_);
    }

    bool null() {
        if (skipping()) return true;
        switch (field_) {
            case Field::next:
            case Field::meta:
            case Field::ignored: return inObject();
            default: return false;
        }
    }
    bool boolean(bool) { return skipping() || scalar(); }
    bool number_integer(json::number_integer_t value) {
        if (skipping()) return true;
        if (field_ == Field::count) return setCount(value);
        if (field_ == Field::date) return setDate(static_cast<double>(value));
        return scalar();
    }
    bool number_unsigned(json::number_unsigned_t value) {
        if (skipping()) return true;
        if (field_ == Field::count) {
            if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return false;
            return setCount(static_cast<std::int64_t>(value));
        }
        if (field_ == Field::date) return setDate(static_cast<double>(value));
        return scalar();
    }
    bool number_float(json::number_float_t value, const std::string& text) {
        if (skipping()) return true;
        if (field_ == Field::count) {
            const auto integer = exactInteger(text);
            return integer && setCount(*integer);
        }
        if (field_ == Field::date) return setDate(value);  // the parser lets only finite values through
        return scalar();
    }
    bool string(std::string& value) {
        if (skipping()) return true;
        switch (field_) {
            // Copied, not moved: the parser keeps reusing its buffer, and a copy allocates once at
            // the exact size where a move would make the parser grow a new buffer for every string.
            case Field::next: snapshot_.next = value; return true;
            case Field::title: row_.title = value; return true;
            case Field::meta: row_.meta = value; return true;
            case Field::id: {
                const auto id = foundation::UUID::parse(value);
                if (!id) return false;
                row_.id = *id;
                return true;
            }
            case Field::kind: {
                const auto kind = kindFromRawValue(value);
                if (!kind) return false;
                row_.kind = *kind;
                return true;
            }
            default: return scalar();
        }
    }
    bool binary(json::binary_t&) { return false; }  // not produced by the JSON parser

    bool start_object(std::size_t) {
        if (++depth_ > maximumDepth) return false;
        if (skipping()) return true;
        switch (place_) {
            case Place::start: place_ = Place::top; return true;
            case Place::rows:
                place_ = Place::row;
                row_ = {};
                seen_ = 0;
                return true;
            default: return startIgnored();
        }
    }
    bool end_object() {
        if (endSkipped()) return true;
        --depth_;
        if (place_ == Place::row) {
            if (!has(Field::id) || !has(Field::title) || !has(Field::kind)) return false;
            snapshot_.rows.push_back(std::move(row_));
            place_ = Place::rows;
            field_ = Field::rows;  // what follows is the next element of the rows
            return true;
        }
        if (!has(Field::date) || !has(Field::count) || !has(Field::rows)) return false;
        place_ = Place::done;
        return true;
    }
    bool start_array(std::size_t) {
        if (++depth_ > maximumDepth) return false;
        if (skipping()) return true;
        if (place_ == Place::top && field_ == Field::rows) {
            place_ = Place::rows;
            topSeen_ = seen_;
            return true;
        }
        return startIgnored();
    }
    bool end_array() {
        if (endSkipped()) return true;
        --depth_;
        place_ = Place::top;  // the rows array is the only one entered without skipping
        seen_ = topSeen_;
        return true;
    }
    bool key(std::string& name) {
        if (skipping()) return true;
        field_ = place_ == Place::top ? topField(name) : rowField(name);
        if (field_ == Field::ignored) return true;
        if (has(field_)) return false;  // the same key twice
        seen_ |= bit(field_);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Place { start, top, rows, row, done };
    enum class Field { ignored, date, count, rows, next, id, title, meta, kind };

    static Field topField(std::string_view name) {
        if (name == "date") return Field::date;
        if (name == "count") return Field::count;
        if (name == "rows") return Field::rows;
        if (name == "next") return Field::next;
        return Field::ignored;
    }
    static Field rowField(std::string_view name) {
        if (name == "id") return Field::id;
        if (name == "title") return Field::title;
        if (name == "meta") return Field::meta;
        if (name == "kind") return Field::kind;
        return Field::ignored;
    }
    static unsigned bit(Field field) { return 1u << static_cast<unsigned>(field); }
    bool has(Field field) const { return (seen_ & bit(field)) != 0; }

    bool skipping() const { return skipFrom_ != 0; }
    // A scalar is fine only as the value of an ignored key.
    bool scalar() const { return field_ == Field::ignored && inObject(); }
    bool inObject() const { return place_ == Place::top || place_ == Place::row; }
    // A container is fine only as the value of an ignored key; its whole content is then skipped.
    bool startIgnored() {
        if (!scalar()) return false;
        skipFrom_ = depth_;
        return true;
    }
    bool endSkipped() {
        if (!skipping()) return false;
        if (depth_ == skipFrom_) skipFrom_ = 0;
        --depth_;
        return true;
    }

    bool setCount(std::int64_t value) {
        snapshot_.count = value;
        return true;
    }
    bool setDate(double seconds) {
        snapshot_.date = foundation::Date{seconds};
        return true;
    }

    Place place_ = Place::start;
    Field field_ = Field::ignored;
    unsigned seen_ = 0;     // keys met in the current object
    unsigned topSeen_ = 0;  // keys met in the top-level object, kept while inside the rows
    std::size_t depth_ = 0;
    std::size_t skipFrom_ = 0;  // depth of the ignored container being skipped; 0 when none
    NowSnapshot snapshot_;
    NowSnapshot::Row row_;
};

}  // namespace

std::optional<NowSnapshot> NowSnapshot::decodeJSON(std::span<const std::uint8_t> json) {
    // nlohmann's lexer takes a NUL byte for the end of the input, which would let "{...}\0anything"
    // through. A NUL byte is never valid in JSON text (inside strings it must be escaped), so any
    // NUL fails here.
    if (!json.empty() && std::memchr(json.data(), 0, json.size()) != nullptr) return std::nullopt;
    try {
        SnapshotReader reader;
        if (!nlohmann::json::sax_parse(json.begin(), json.end(), &reader)) return std::nullopt;
        return reader.take();
    } catch (...) {  // only allocation can throw here; a snapshot that cannot be held is absent
        return std::nullopt;
    }
}

std::optional<NowSnapshot> NowSnapshot::decodeJSON(std::string_view json) {
    return decodeJSON(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
}

std::string NowSnapshot::encodeJSON() const {
    using ordered = nlohmann::ordered_json;
    ordered rowsArray = ordered::array();
    for (const auto& row : rows) {
        ordered object = {{"id", row.id.uuidString()}, {"title", row.title}};
        if (row.meta) object["meta"] = *row.meta;
        object["kind"] = std::string(rawValue(row.kind));
        rowsArray.push_back(std::move(object));
    }
    ordered object = {{"date", date.timeIntervalSinceReferenceDate}, {"count", count}, {"rows", std::move(rowsArray)}};
    if (next) object["next"] = *next;
    // Texts that are not UTF-8 cannot be written as JSON; their bad bytes become U+FFFD.
    return object.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

}  // namespace nesk
