/*
 * Converts a UUID between its 16 bytes and its 36-character text, makes random ones through
 * libuuid and hashes them. Parsing looks digits up in a table built at compile time and gathers
 * errors over the whole loop instead of branching at each character. Formatting puts the hyphens
 * where parsing demands them.
 */
#include "foundation/UUID.hpp"

#include <uuid/uuid.h>

namespace foundation {
namespace {

constexpr std::size_t textLength = 36;

// Where each byte's two digits start in the 36-character form.
constexpr std::array<std::size_t, 16> bytePositions{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// Value of each character as a hexadecimal digit, or 0xFF.
constexpr std::array<std::uint8_t, 256> hexValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(0xFF);
    for (int c = '0'; c <= '9'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
    return values;
}();

// The cast keeps the index within 0 to 255: where char is signed, a byte such as 0xE9 would
// otherwise be negative.
std::uint8_t hexValue(char c) { return hexValues[static_cast<unsigned char>(c)]; }

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != textLength || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return std::nullopt;
    }
    Bytes bytes{};
    std::uint8_t invalid = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t high = hexValue(text[bytePositions[i]]);
        const std::uint8_t low = hexValue(text[bytePositions[i] + 1]);
        // A digit's value fits the low four bits, so a high bit can come only from the 0xFF of a
        // non-digit: "1g" gives 0x01 | 0xFF, and the mask leaves 0xF0.
        invalid |= static_cast<std::uint8_t>((high | low) & 0xF0);
        bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    if (invalid != 0) return std::nullopt;
    return UUID(bytes);
}

UUID UUID::random() {
    Bytes bytes{};
    uuid_generate_random(bytes.data());
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(textLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // The index counts bytes, two digits each: before byte 4 the text holds 8 digits, so the
        // first hyphen lands at index 8.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace foundation

std::size_t std::hash<foundation::UUID>::operator()(const foundation::UUID& uuid) const noexcept {
    // FNV-1a over the 16 bytes: they are random already, this only folds them to a word.
    std::size_t folded = 14695981039346656037ull;
    for (const auto byte : uuid.bytes()) {
        folded ^= byte;
        folded *= 1099511628211ull;
    }
    return folded;
}
