// Reading a whole regular file up to a size: contents of every length around the read sizes and the bound
// come back whole, a file whose size says nothing (as /proc's) is read to its end, and anything else is
// refused with a reason that names it.

#include "foundation/RegularFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("regular-file-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path write(const std::string& name, const std::string& contents) const {
        std::ofstream(path / name, std::ios::binary) << contents;
        return path / name;
    }
};

std::string pattern(std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
    return text;
}

}  // namespace

TEST(RegularFile, ReadsEveryLengthUpToItsBoundWhole) {
    Folder folder;
    constexpr std::size_t bound = 10000;
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, bound}) {
        const std::string contents = pattern(length);
        const auto read = foundation::readRegularFile(folder.write("file", contents), bound);
        ASSERT_TRUE(read) << length << ": " << read.reason();
        EXPECT_EQ(*read, contents) << length;
    }
    const auto over = foundation::readRegularFile(folder.write("file", pattern(bound + 1)), bound);
    ASSERT_FALSE(over);
    EXPECT_NE(over.reason().find("is longer than 10000 bytes"), std::string::npos) << over.reason();
}

TEST(RegularFile, ReadsAFileWhoseSizeSaysNothingToItsEnd) {
    // The kernel's files say they hold nothing and hold more than one read's worth.
    const auto read = foundation::readRegularFile("/proc/self/maps", 1 << 20);
    ASSERT_TRUE(read) << read.reason();
    EXPECT_GT(read->size(), 1000u);
    EXPECT_EQ(read->back(), '\n');
}

TEST(RegularFile, RefusesWhatIsNotARegularFile) {
    Folder folder;
    const auto fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {folder.path / "missing", "does not exist"},
        {folder.path, "is a folder, not a file"},
        {fifo, "is not a regular file"},
        {"/dev/null", "is not a regular file"},
    };
    for (const auto& c : cases) {
        const auto read = foundation::readRegularFile(c.path, 1024);
        ASSERT_FALSE(read) << c.path;
        EXPECT_NE(read.reason().find(c.reason), std::string::npos) << read.reason();
    }
}
