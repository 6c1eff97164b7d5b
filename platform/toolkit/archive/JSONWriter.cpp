#include "toolkit/archive/JSONWriter.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace toolkit {
namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0 when it does not start with one
// (a stray continuation byte, a cut-off sequence, an overlong form, a surrogate or a code point past U+10FFFF).
std::size_t validSequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// Bytes that a JSON string cannot hold as they are (control characters, the quote and the backslash),
// and the bytes of multi-byte UTF-8, which are checked: everything else is copied in runs.
constexpr auto needsCare = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return table;
}();

}  // namespace

void JSONWriter::key(std::string_view name) {
    string(name);
    out_ += ':';
    needsComma_ = false;
}

void JSONWriter::string(std::string_view text) {
    separate();
    out_.reserve(out_.size() + text.size() + 2);
    out_ += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of characters that need no escape is copied at once.
        std::size_t plain = i;
        while (plain < text.size() && !needsCare[static_cast<unsigned char>(text[plain])]) ++plain;
        out_.append(text, i, plain - i);
        i = plain;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const std::size_t length = validSequenceLength(text.substr(i))) {
                out_.append(text, i, length);
                i += length;
            } else {
                out_ += "\xEF\xBF\xBD";
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default: {
                constexpr char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xF];
            }
        }
        ++i;
    }
    out_ += '"';
    needsComma_ = true;
}

void JSONWriter::number(double value) {
    if (!std::isfinite(value)) {
        null();
        return;
    }
    // Whole numbers of up to 15 digits are written as integers.
    if (std::fabs(value) < 1e15 && static_cast<double>(static_cast<long long>(value)) == value) {
        integer(static_cast<long long>(value));
        return;
    }
    // The fewest significant digits that read back as value exactly, with '.' whatever the locale:
    // nlohmann's serializer writes numbers so. (std::to_chars would too, but it links the maths library
    // into every program that writes JSON, and loading that costs each of their starts.)
    separate();
    out_ += nlohmann::json(value).dump();
    needsComma_ = true;
}

void JSONWriter::integer(long long value) {
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    needsComma_ = true;
}

void JSONWriter::unsignedInteger(unsigned long long value) {
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    needsComma_ = true;
}

void JSONWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    needsComma_ = true;
}

void JSONWriter::null() {
    separate();
    out_ += "null";
    needsComma_ = true;
}

void JSONWriter::raw(std::string_view json) {
    separate();
    out_ += json;
    needsComma_ = true;
}

}  // namespace toolkit
