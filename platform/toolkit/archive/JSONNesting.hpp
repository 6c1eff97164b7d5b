#pragma once

#include <string_view>

namespace toolkit {

// Whether the brackets of the JSON text nest deeper than limit, strings skipped: one linear pass made
// before parsing, so that no parser builds (and nothing that walks the result recursively meets) a tree
// deeper than the reader allows.
bool jsonNestingExceeds(std::string_view text, int limit);

}  // namespace toolkit
