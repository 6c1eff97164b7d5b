#include "foundation/LocalizedString.hpp"

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <mutex>

// glibc caches translations per (domain, category, locale name); the locale name stays "C.UTF-8" here
// while the language comes from LANGUAGE, so the cache is invalidated by bumping this counter whenever the
// language changes.
extern "C" int _nl_msg_cat_cntr;

namespace foundation {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isValidTableName(std::string_view table) {
    if (table.empty() || table.size() > 64) return false;
    for (char c : table)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '-') return false;
    return true;
}

// "pl-PL.UTF-8@euro" -> "pl_PL": the part gettext uses to find catalogs.
std::string languageOf(std::string_view locale) {
    const auto end = locale.find_first_of(".@");
    std::string language(locale.substr(0, end));
    for (char& c : language)
        if (c == '-') c = '_';
    return language;
}

// A base locale whose messages category is not "C", so that gettext honours LANGUAGE. It is built into
// glibc (2.35 and later), so no system locale needs to be installed. Applied per thread with uselocale.
// Only the messages category is taken from it: the others stay "C", which glibc has built in, so the
// lookup does not load a dozen locale files that it never reads (catalogs are bound to UTF-8 anyway).
locale_t messagesBaseLocale() {
    static const locale_t base = newlocale(LC_MESSAGES_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return base;
}

struct LookupState {
    std::mutex mutex;
    std::string boundDirectory;
    std::string boundTable;
    std::string language;
};

LookupState& lookupState() {
    static LookupState state;
    return state;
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
    return i == locale.size();
}

std::string LocalizedString::currentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string language = languageOf(value);
        if (language == "C" || language == "POSIX" || !isValidLocale(language)) return "en";
        return language;
    }
    return "en";
}

std::string LocalizedString::lookup(std::string_view key, std::string_view locale,
                                    const std::filesystem::path& resources, std::string_view table) {
    std::string result(key);
    // The empty key would fetch the catalog's header entry.
    if (key.empty()) return result;
    if (!isValidLocale(locale) || !isValidTableName(table) || resources.empty()) return result;
    const locale_t base = messagesBaseLocale();
    if (base == static_cast<locale_t>(nullptr)) return result;

    const std::string language = languageOf(locale);
    const std::string directory = (resources / "locale").string();
    const std::string tableName(table);

    LookupState& state = lookupState();
    std::lock_guard lock(state.mutex);
    if (state.boundDirectory != directory || state.boundTable != tableName) {
        if (bindtextdomain(tableName.c_str(), directory.c_str()) == nullptr) return result;
        bind_textdomain_codeset(tableName.c_str(), "UTF-8");
        state.boundDirectory = directory;
        state.boundTable = tableName;
        ++_nl_msg_cat_cntr;
    }
    if (state.language != language) {
        if (setenv("LANGUAGE", language.c_str(), 1) != 0) return result;
        state.language = language;
        ++_nl_msg_cat_cntr;
    }
    const locale_t previous = uselocale(base);
    const char* translated = dgettext(tableName.c_str(), result.c_str());
    if (translated != nullptr) result = translated;
    uselocale(previous);
    return result;
}

}  // namespace foundation
