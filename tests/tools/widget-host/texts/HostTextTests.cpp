// The host's own texts: Polish from the catalogue the build compiles, under a Polish locale; English under
// the C locale; and catalogues whose translations are hostile (placeholders that name arguments not given,
// printf's other directives, bytes that are not UTF-8), which must give texts made of the arguments given
// and the translation's own characters alone.

#include "EditTexts.hpp"
#include "HostText.hpp"

#include <gtest/gtest.h>

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace widgethost::serve;
using toolkit::WidgetFamily;

// Switches the process to Polish: pl_PL.UTF-8 from the locales the build made, with LANGUAGE=pl.
void usePolish() {
    ::setenv("LOCPATH", TEST_LOCALES, 1);
    ::setenv("LANGUAGE", "pl", 1);
    ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr) << "pl_PL.UTF-8 is not in " TEST_LOCALES;
}

// A folder of its own, removed with it.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "host-texts-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The Polish catalogue's folder, as a locale folder: <folder>/pl/LC_MESSAGES/nesk-widget-host.mo.
std::filesystem::path catalogueIn(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "pl" / "LC_MESSAGES");
    return folder / "pl" / "LC_MESSAGES" / (std::string(hostTextDomain) + ".mo");
}

// Points the host's domain at folder for the test's length (after the host has bound it itself, so that
// its own binding, made once, does not come after), and back to where the host bound it.
class BoundTo {
public:
    explicit BoundTo(const std::filesystem::path& folder) {
        (void)hostText("Done");
        const char* bound = ::bindtextdomain(hostTextDomain, nullptr);
        previous_ = bound ? bound : "";
        ::bindtextdomain(hostTextDomain, folder.c_str());
    }
    ~BoundTo() { ::bindtextdomain(hostTextDomain, previous_.c_str()); }

private:
    std::string previous_;
};

// Writes a .mo of the given messages (sorted by msgid, the header's "" first), whatever their bytes.
void writeCatalogue(const std::filesystem::path& file, std::vector<std::pair<std::string, std::string>> messages) {
    std::sort(messages.begin(), messages.end());
    const auto count = static_cast<std::uint32_t>(messages.size());
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    std::uint32_t at = translations + 8 * count;
    std::vector<std::uint32_t> words = {0x950412de, 0, count, originals, translations, 0, at};
    std::string strings;
    for (const bool translated : {false, true}) {
        for (const auto& [english, text] : messages) {
            const std::string& one = translated ? text : english;
            words.push_back(static_cast<std::uint32_t>(one.size()));
            words.push_back(at + static_cast<std::uint32_t>(strings.size()));
            strings += one;
            strings.push_back('\0');
        }
    }
    std::ofstream out(file, std::ios::binary);
    for (const std::uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8) out.put(static_cast<char>((word >> shift) & 0xff));
    out << strings;
}

constexpr const char* utf8Header = "Content-Type: text/plain; charset=UTF-8\n";

TEST(HostText, SpeaksPolishFromTheBuiltCatalogue) {
    usePolish();
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {edittext::editWidgets(), "Edytuj widżety…"},
        {edittext::done(), "Gotowe"},
        {edittext::gallery(), "Widżety"},
        {edittext::nothingToUndo(), "Nie ma nic do cofnięcia"},
        {edittext::sizeTitle(WidgetFamily::systemExtraLarge), "Bardzo duży"},
        {edittext::sizeTitle(WidgetFamily::systemSmall), "Mały"},
        {edittext::addWidget("Teraz", WidgetFamily::systemMedium), "Dodaj widżet Teraz, średni"},
        {edittext::resizeTo(WidgetFamily::systemLarge), "Zmień rozmiar na duży"},
        {edittext::moved("Teraz", 24.4, 39.6), "Przeniesiono widżet Teraz na pozycję 24, 40"},
        {edittext::resized("Dodaj", WidgetFamily::systemExtraLarge), "Zmieniono rozmiar widżetu Dodaj na bardzo duży"},
        {edittext::broughtBack("Mów"), "Przywrócono widżet Mów"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Under the C locale gettext translates nothing, whatever LANGUAGE says: the English of the sources.
TEST(HostText, StaysEnglishUnderTheCLocale) {
    ::setenv("LANGUAGE", "pl", 1);
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(edittext::addWidget("Now", WidgetFamily::systemMedium), "Add Now, medium");
    EXPECT_EQ(edittext::moved("Now", 24, 40), "Now moved to 24, 40");
    EXPECT_EQ(edittext::resizeTo(WidgetFamily::systemExtraLarge), "Resize to extra large");
    EXPECT_EQ(edittext::editWidgets(), "Edit Widgets…");
    EXPECT_EQ(edittext::sizeTitle(WidgetFamily::systemExtraLarge), "Extra Large");
}

TEST(HostText, PutsInTheArgumentsGivenAndNothingElse) {
    const struct {
        const char* format;
        std::vector<std::string_view> arguments;
        const char* expected;
    } cases[] = {
        {"Add %s, %s", {"Now", "medium"}, "Add Now, medium"},
        {"%2$s: %1$s", {"Now", "medium"}, "medium: Now"},
        {"%1$s and %1$s", {"Now"}, "Now and Now"},
        {"%s %s %s", {"a", "b"}, "a b %s"},
        {"%3$s %9$s %0$s", {"a", "b"}, "%3$s %9$s %0$s"},
        {"%d %n %x %p %1$d %*s %.100s", {"a"}, "%d %n %x %p %1$d %*s %.100s"},
        {"100%% %s", {"a"}, "100% a"},
        {"ends in %", {"a"}, "ends in %"},
        {"%1$", {"a"}, "%1$"},
        {"no placeholder", {"a", "b"}, "no placeholder"},
        {"%s", {}, "%s"},
        {"%s%s", {"%1$s", "%s"}, "%1$s%s"},  // an argument's own percent signs are not read again
    };
    for (const auto& c : cases) {
        std::string got;
        switch (c.arguments.size()) {
            case 0: got = withArguments(c.format, {}); break;
            case 1: got = withArguments(c.format, {c.arguments[0]}); break;
            default: got = withArguments(c.format, {c.arguments[0], c.arguments[1]}); break;
        }
        EXPECT_EQ(got, c.expected) << c.format;
    }
}

// A translation whose placeholders ask for more than the text gives, or for printf's other directives
// (which printf would read from beyond the arguments, or write through), built with msgfmt from a .po as a
// translator's mistake or malice would be: the text holds the arguments given and the rest as written.
TEST(HostText, AHostileTranslationReadsNothingBeyondItsArguments) {
    usePolish();
    const Folder folder;
    ASSERT_FALSE(folder.path().empty());
    const auto po = folder.path() / "hostile.po";
    {
        std::ofstream out(po);
        out << "msgid \"\"\nmsgstr \"\"\n\"" << "Content-Type: text/plain; charset=UTF-8\\n" << "\"\n\n"
            << "msgid \"Add %s, %s\"\nmsgstr \"%s %s %s %9$s %n%n%n %x %p %1$s %\"\n\n"
            << "msgid \"Remove %s\"\nmsgstr \"%2$s%3$s%100$s %.99999s %*s\"\n\n"
            << "msgid \"%s added\"\nmsgstr \"Dodano %s%%\"\n";
    }
    const auto mo = catalogueIn(folder.path());
    const std::string command = std::string("'" MSGFMT "' -o '") + mo.string() + "' '" + po.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const BoundTo bound(folder.path());
    EXPECT_EQ(edittext::addWidget("Teraz", WidgetFamily::systemMedium), "Teraz medium %s %9$s %n%n%n %x %p Teraz %");
    EXPECT_EQ(edittext::removeNamed("Teraz"), "%2$s%3$s%100$s %.99999s %*s");
    EXPECT_EQ(edittext::added("Teraz"), "Dodano Teraz%");
    // What this catalogue does not hold stays English.
    EXPECT_EQ(edittext::done(), "Done");
}

// A catalogue whose translation is not UTF-8 (which msgfmt would refuse: written by hand) gives the
// English text, never bytes that a label would choke on.
TEST(HostText, ATranslationThatIsNotUtf8StaysEnglish) {
    usePolish();
    const Folder folder;
    ASSERT_FALSE(folder.path().empty());
    writeCatalogue(catalogueIn(folder.path()), {{"", utf8Header},
                                                {"Done", "Go\xff\xfetowe"},
                                                {"Undo", "\xc0\xaf"},           // an overlong '/'
                                                {"Remove", "\xed\xa0\x80"},     // a surrogate
                                                {"Move up", "W g\xc3"},         // cut in the middle of a character
                                                {"Move down", "Przesu\xc5\x84 w d\xc3\xb3\xc5\x82"}});
    const BoundTo bound(folder.path());
    EXPECT_EQ(edittext::done(), "Done");
    EXPECT_EQ(edittext::undo(), "Undo");
    EXPECT_EQ(edittext::remove(), "Remove");
    EXPECT_EQ(edittext::moveUp(), "Move up");
    // The hand-written catalogue is read: its one well-formed translation is taken.
    EXPECT_EQ(edittext::moveDown(), "Przesuń w dół");
}

}  // namespace
