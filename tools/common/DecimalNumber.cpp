/*
 * Screens the characters first, then lets strtod_l, bound to a C locale made once and kept, judge
 * the grammar and the value.
 */
#include "DecimalNumber.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <string>

namespace tools {

std::optional<double> decimalNumber(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    for (const char c : text)
        if ((c < '0' || c > '9') && c != '-' && c != '.' && c != 'e' && c != 'E') return std::nullopt;
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr)) return std::nullopt;
    // strtod_l reads up to a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = ::strtod_l(copy.c_str(), &end, cLocale);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace tools
