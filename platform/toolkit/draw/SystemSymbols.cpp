/*
 * Finds a symbol's glyph by scanning a compiled-in table from the top for an exact, case-sensitive
 * name; the first matching row wins, and an unlisted name gives nullopt.
 */
#include "SystemSymbols.hpp"

namespace toolkit {

namespace {

struct SymbolRow {
    std::string_view name;
    char32_t codepoint;
    bool filled;
    bool mirrors;
};

// One row per name of SystemSymbols.tsv.
constexpr SymbolRow symbolTable[] = {
#include "SystemSymbolTable.inc"
};

}  // namespace

std::optional<SymbolGlyph> systemSymbolGlyph(std::string_view name) {
    for (const SymbolRow& row : symbolTable) {
        if (row.name == name) return SymbolGlyph{row.codepoint, row.filled, row.mirrors};
    }
    return std::nullopt;
}

}  // namespace toolkit
