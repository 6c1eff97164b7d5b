#pragma once

#include <string>
#include <string_view>

namespace toolkit {

// Appends text to out as a JSON string, quotes included: quotes, backslashes and control characters
// escaped, and any byte that is not part of valid UTF-8 replaced by U+FFFD, so that the result is always
// valid JSON in UTF-8.
void appendJSONString(std::string& out, std::string_view text);

}  // namespace toolkit
