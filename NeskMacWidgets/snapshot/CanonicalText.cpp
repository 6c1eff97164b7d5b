/*
 * Compares texts by Unicode canonical equivalence, trying byte equality and an ASCII check first
 * so that normalization, which allocates, runs only when it can change the answer.
 */
#include "snapshot/CanonicalText.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace nesk {
namespace {

// utf8proc allocates its result with malloc, so it must be released with free, not delete.
struct FreeDeleter {
    void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};
struct NormalizedText {
    std::unique_ptr<utf8proc_uint8_t, FreeDeleter> bytes;
    std::size_t length = 0;
    // The view borrows the buffer, so it must not outlive this object.
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes.get()), length}; }
};

// NFC of text (NUL characters included), or nothing when it is not valid UTF-8.
std::optional<NormalizedText> nfc(std::string_view text) {
    utf8proc_uint8_t* out = nullptr;
    // The length is passed and no NUL-terminated option is set, so a NUL inside the text does not
    // cut it short.
    const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                     static_cast<utf8proc_ssize_t>(text.size()), &out,
                                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0) return std::nullopt;
    return NormalizedText{decltype(NormalizedText::bytes)(out), static_cast<std::size_t>(length)};
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII is its own normal form: different ASCII bytes are different texts.
    if (isASCII(a) && isASCII(b)) return false;
    const auto na = nfc(a);
    const auto nb = nfc(b);
    // The bytes are already known to differ here, so a text without a normal form cannot match.
    if (!na || !nb) return false;
    // For example, U+00E9 and the letter e followed by U+0301 both become U+00E9 and compare
    // equal.
    return na->view() == nb->view();
}

bool bothAbsentOrCanonicallyEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || canonicallyEqual(*a, *b);
}

}  // namespace nesk
