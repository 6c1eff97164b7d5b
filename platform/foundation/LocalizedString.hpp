#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace foundation {

// Localized-string lookup in a bundle's string tables. The key of a string is its English text; a table
// is a compiled message catalog (MessageCatalog) at <resources>/locale/<language>/LC_MESSAGES/<table>.mo,
// looked for under the language with its region ("pl_PL"), then under the language alone ("pl"). A lookup
// that finds no translation (no catalog for the language, no entry for the key, an unusable locale or
// catalog) yields the key.
class LocalizedString {
public:
    static constexpr std::string_view defaultTable = "Localizable";

    // The translation of key for locale ("pl", "pl_PL", "pl-PL", "pl_PL.UTF-8", "en"...). Safe to call
    // from any thread; each catalog is read once, on its first lookup, and kept.
    static std::string lookup(std::string_view key, std::string_view locale, const std::filesystem::path& resources,
                              std::string_view table = defaultTable);

    // The language tag of the process's user locale (LC_ALL, LC_MESSAGES, LANG), without codeset or
    // modifier; "en" when none is set or it is "C"/"POSIX".
    static std::string currentLocale();

    // A locale tag this lookup accepts: a language of 2 or 3 letters, then optional "_" or "-" separated
    // region or variant parts of letters and digits, an optional ".codeset" and "@modifier"; bounded
    // length. Anything else (separators, "..", spaces) is never used to find a catalog.
    static bool isValidLocale(std::string_view locale);
};

}  // namespace foundation
