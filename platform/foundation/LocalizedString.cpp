/*
 * Turns an English text into its translation by checking the locale and table name, building
 * catalog paths from them and trying the most specific language first, with the text itself as the
 * fallback. The checks in lookup run before any path is built, since both names become parts of a
 * path. Parsed catalogs are shared by the whole process through catalogAt, whose mutex covers the
 * map and the reading of a file; searching a catalog takes no lock, because a stored one is not
 * changed again.
 */
#include "foundation/LocalizedString.hpp"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "foundation/MessageCatalog.hpp"

namespace foundation {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Neither '/' nor '.' is accepted, so a table name cannot lead out of its language's folder.
bool isValidTableName(std::string_view table) {
    if (table.empty() || table.size() > 64) return false;
    for (char c : table)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '-') return false;
    return true;
}

// "pl-PL.UTF-8@euro" -> "pl_PL": the part that names a catalog's folder.
std::string languageOf(std::string_view locale) {
    const auto end = locale.find_first_of(".@");
    std::string language(locale.substr(0, end));
    for (char& c : language)
        if (c == '-') c = '_';
    return language;
}

// The catalogs read so far, by path, each read once; a path without a usable catalog maps to nothing.
// Entries are never removed, so a catalog found here stays valid for the life of the process.
const MessageCatalog* catalogAt(const std::string& path) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::optional<MessageCatalog>> catalogs;
    // Held while the file is read too: a second thread asking for the same path waits for the
    // result instead of reading it again.
    std::lock_guard lock(mutex);
    auto it = catalogs.find(path);
    // A failed read is stored as well, so a catalog file added later is not noticed by this
    // process.
    if (it == catalogs.end()) it = catalogs.emplace(path, MessageCatalog::read(path)).first;
    return it->second ? &*it->second : nullptr;
}

}  // namespace

bool LocalizedString::isValidLocale(std::string_view locale) {
    if (locale.empty() || locale.size() > 64) return false;
    std::size_t i = 0;
    std::size_t letters = 0;
    while (i < locale.size() && isAsciiLetter(locale[i])) ++i, ++letters;
    if (letters < 2 || letters > 3) return false;
    while (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
        ++i;
        std::size_t part = 0;
        while (i < locale.size() && (isAsciiLetter(locale[i]) || isAsciiDigit(locale[i]))) ++i, ++part;
        // "pl_" and "pl__PL" fail here, since a separator needs 1 to 8 characters after it.
        if (part == 0 || part > 8) return false;
    }
    if (i < locale.size() && locale[i] == '.') {
        ++i;
        std::size_t part = 0;
        while (i < locale.size() && (isAsciiLetter(locale[i]) || isAsciiDigit(locale[i]) || locale[i] == '-')) ++i, ++part;
        if (part == 0) return false;
    }
    if (i < locale.size() && locale[i] == '@') {
        ++i;
        std::size_t part = 0;
        while (i < locale.size() && (isAsciiLetter(locale[i]) || isAsciiDigit(locale[i]))) ++i, ++part;
        if (part == 0) return false;
    }
    // A character that no part accepts stops the scan early: "pl/x" stops at 2 of 4 and is
    // refused.
    return i == locale.size();
}

std::string LocalizedString::currentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string language = languageOf(value);
        // The first variable that is not empty decides, even when unusable: LC_ALL=C with
        // LANG=pl_PL gives "en".
        if (language == "C" || language == "POSIX" || !isValidLocale(language)) return "en";
        return language;
    }
    return "en";
}

std::string LocalizedString::lookup(std::string_view key, std::string_view locale,
                                    const std::filesystem::path& resources, std::string_view table) {
    std::string result(key);
    if (key.empty()) return result;
    if (!isValidLocale(locale) || !isValidTableName(table) || resources.empty()) return result;
    // The language with its region ("pl_PL"), then the language alone ("pl").
    const std::string language = languageOf(locale);
    const std::string folder = resources.native() + "/locale/";
    // For "ca_ES_valencia" end is 14, then 5, then 2, and then no '_' is left. A valid locale
    // starts with two letters, so end - 1 cannot wrap.
    for (std::size_t end = language.size(); end != std::string::npos; end = language.rfind('_', end - 1)) {
        const auto* catalog = catalogAt(folder + language.substr(0, end) + "/LC_MESSAGES/" + std::string(table) + ".mo");
        if (catalog == nullptr) continue;
        if (const auto translation = catalog->find(key)) return std::string(*translation);
    }
    return result;
}

}  // namespace foundation
