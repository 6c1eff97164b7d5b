#pragma once

#include <optional>
#include <string_view>

namespace toolkit {

// The glyph a system symbol is drawn with: a code point of the host's symbol font, filled or outlined,
// and whether it shows a direction (drawn mirrored in a right-to-left layout).
struct SymbolGlyph {
    char32_t codepoint = 0;
    bool filled = false;
    bool mirrors = false;
};

// The glyph of a system symbol name ("mic.fill"), or nothing for a name this host does not know.
std::optional<SymbolGlyph> systemSymbolGlyph(std::string_view name);

}  // namespace toolkit
