#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nesk {

// True when two UTF-8 texts are canonically equivalent Unicode strings (equal NFC forms). Texts that
// are not valid UTF-8 are equal only when their bytes are.
bool canonicallyEqual(std::string_view a, std::string_view b);
bool bothAbsentOrCanonicallyEqual(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace nesk
