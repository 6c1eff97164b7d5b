#pragma once

#include <cstddef>
#include <string_view>

namespace notify {

// The longest notification name, in bytes.
inline constexpr std::size_t maxNameLength = 255;

// Whether name can be posted and observed: 1 to maxNameLength bytes of well-formed UTF-8 holding no control
// character (U+0000 to U+001F, U+007F to U+009F). The bus carries only well-formed UTF-8 without NUL; the
// other bounds keep a name on one printed line and its match rule well within the bus's limit.
bool isValidName(std::string_view name);

}  // namespace notify
