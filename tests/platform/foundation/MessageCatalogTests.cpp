// Compiled message catalogs: reading either byte order, and refusing damaged catalogs whole.

#include "foundation/MessageCatalog.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

using foundation::MessageCatalog;

namespace {

std::string fileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fixture is compiled in this machine's byte order.
void putWord(std::string& bytes, std::size_t offset, std::uint32_t word) { std::memcpy(bytes.data() + offset, &word, 4); }
std::uint32_t wordAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

}  // namespace

TEST(MessageCatalog, ReadsEitherByteOrder) {
    struct Case {
        const char* key;
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {"Weather", "Pogoda"},
        {"Refresh", "Odśwież"},
        {"One task", "Jedno zadanie"},  // an entry with plural forms: found by its singular, gives the first form
        {"%d tasks", std::nullopt},
        {"", std::nullopt},  // never the header entry
        {"Weathe", std::nullopt},
        {"Weather ", std::nullopt},
    };
    for (const char* path : {TEST_STRING_TABLE, TEST_STRING_TABLE_BIG}) {
        const auto catalog = MessageCatalog::read(path);
        ASSERT_TRUE(catalog) << path;
        for (const auto& c : cases) EXPECT_EQ(catalog->find(c.key), c.expected) << c.key << " in " << path;
    }
    EXPECT_NE(fileBytes(TEST_STRING_TABLE), fileBytes(TEST_STRING_TABLE_BIG));
}

TEST(MessageCatalog, RefusesDamagedCatalogsWhole) {
    const std::string good = fileBytes(TEST_STRING_TABLE);
    ASSERT_TRUE(MessageCatalog::parse(good));
    // Every cut leaves the last string unterminated or a table outside the file.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(MessageCatalog::parse(good.substr(0, length))) << "cut to " << length << " bytes";

    const std::uint32_t originals = wordAt(good, 12);
    const std::size_t pogoda = good.find(std::string("Pogoda\0", 7));
    ASSERT_NE(pogoda, std::string::npos);
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint32_t word;
    };
    const Damage damages[] = {
        {"not a catalog", 0, 0x12345678},
        {"a later revision", 4, 2u << 16},
        {"more entries than the file holds", 8, 0xffffffff},
        {"the originals' table past the end", 12, static_cast<std::uint32_t>(good.size())},
        {"the translations' table past the end", 16, 0xfffffff0},
        {"a string longer than the file", originals, 0xfffffff0},
        {"a string starting past the end", originals + 4, 0xfffffff0},
    };
    for (const auto& damage : damages) {
        std::string bytes = good;
        putWord(bytes, damage.offset, damage.word);
        EXPECT_FALSE(MessageCatalog::parse(bytes)) << damage.what;
    }
    std::string unterminated = good;
    unterminated[pogoda + 6] = 'x';
    EXPECT_FALSE(MessageCatalog::parse(unterminated)) << "a translation without its terminating NUL";
}

TEST(MessageCatalog, MissingAndUnreadablePathsGiveNothing) {
    const std::filesystem::path folder = TEST_BUNDLE_RESOURCES;
    EXPECT_FALSE(MessageCatalog::read(folder / "no-such.mo"));
    EXPECT_FALSE(MessageCatalog::read(folder));  // a folder
    EXPECT_FALSE(MessageCatalog::read("/dev/null"));
    // A pipe with no writer in a catalog's place is refused at once rather than waited on.
    const std::filesystem::path pipe = std::filesystem::temp_directory_path() / ("catalog-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(MessageCatalog::read(pipe));
    std::filesystem::remove(pipe);
}
