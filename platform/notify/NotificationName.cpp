/*
 * Checks a name in one pass, code point by code point, stopping at the first bad one.
 */
#include "notify/NotificationName.hpp"

#include <utf8proc.h>

namespace notify {

bool isValidName(std::string_view name) {
    if (name.empty() || name.size() > maxNameLength) return false;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(name.size());
    while (at < size) {
        utf8proc_int32_t codepoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &codepoint);
        // Malformed or cut-off UTF-8 gives a negative length, which must not reach the addition
        // below.
        if (length <= 0 || codepoint < 0) return false;
        // Catches two-byte controls too: C2 85 decodes to U+0085.
        if (utf8proc_category(codepoint) == UTF8PROC_CATEGORY_CC) return false;
        at += length;
    }
    return true;
}

}  // namespace notify
