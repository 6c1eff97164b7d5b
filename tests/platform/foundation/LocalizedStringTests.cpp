// Localized-string lookup in the compiled message catalogs under a bundle's resources.

#include "foundation/LocalizedString.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using foundation::LocalizedString;

namespace {
const std::filesystem::path resources = TEST_BUNDLE_RESOURCES;
}

// A miss has no error value: the lookup hands back the key, so an unknown key, a language without
// a catalog and a malformed locale look alike to the caller.
TEST(LocalizedString, LooksUpByLocaleAndFallsBackToTheKey) {
    struct Case {
        const char* key;
        const char* locale;
        const char* expected;
    };
    // Territory and codeset don't change the result: pl_PL, pl-PL and pl_PL.UTF-8 give the same
    // text as pl.
    const Case cases[] = {
        {"Weather", "pl", "Pogoda"},
        {"Weather", "pl_PL", "Pogoda"},
        {"Weather", "pl-PL", "Pogoda"},
        {"Weather", "pl_PL.UTF-8", "Pogoda"},
        {"Refresh", "pl", "Odśwież"},
        {"Weather", "en", "Weather"},       // no English catalog: the key is the English text
        {"Weather", "en_GB", "Weather"},
        {"Weather", "de", "Weather"},       // a language without a catalog
        {"Not in the table", "pl", "Not in the table"},
        {"", "pl", ""},                     // never the catalog's header entry
        {"Weather", "../../etc", "Weather"},  // never a path
        {"Weather", "pl/../pl", "Weather"},
        {"Weather", "", "Weather"},
        {"Weather", "C", "Weather"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalizedString::lookup(c.key, c.locale, resources), c.expected) << c.key << " in " << c.locale;
}

TEST(LocalizedString, UnknownTablesAndFoldersGiveTheKey) {
    EXPECT_EQ(LocalizedString::lookup("Weather", "pl", resources, "Other"), "Weather");
    EXPECT_EQ(LocalizedString::lookup("Weather", "pl", resources / "missing"), "Weather");
    EXPECT_EQ(LocalizedString::lookup("Weather", "pl", resources, "../Localizable"), "Weather");
    // The table found before is still found afterwards.
    EXPECT_EQ(LocalizedString::lookup("Weather", "pl", resources), "Pogoda");
}

TEST(LocalizedString, AlternatingLanguagesFromManyThreadsEachGetTheirOwn) {
    std::vector<std::thread> threads;
    // The workers only count mismatches; the total is checked after every thread has joined, when
    // it can no longer change.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // At i = 0 threads 0 and 2 ask for Polish while 1 and 3 ask for English, and each
                // thread switches on its next turn, so a lookup that kept just the last language
                // used could mix them up.
                const bool polish = (i + t) % 2 == 0;
                const auto text = LocalizedString::lookup("Shows the sky.", polish ? "pl" : "en", resources);
                if (text != (polish ? "Pokazuje niebo." : "Shows the sky.")) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(LocalizedString, CurrentLocaleComesFromTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* expected;
    };
    // LC_ALL wins over LANG and loses its modifier: de_DE@euro beside pl_PL gives de_DE. C and
    // POSIX give en.
    const Case cases[] = {
        {"", "pl_PL.UTF-8", "pl_PL"}, {"de_DE@euro", "pl_PL", "de_DE"}, {"", "C.UTF-8", "en"},
        {"", "POSIX", "en"},          {"", "", "en"},                  {"", "../x", "en"},
    };
    for (const auto& c : cases) {
        setenv("LC_ALL", c.lcAll, 1);
        // POSIX ranks LC_MESSAGES between the other two, so a value from the surrounding
        // environment could decide a row.
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(LocalizedString::currentLocale(), c.expected) << c.lcAll << " / " << c.lang;
    }
    // Otherwise the last row's values would stay set for later tests in this process.
    unsetenv("LC_ALL");
    unsetenv("LANG");
}
