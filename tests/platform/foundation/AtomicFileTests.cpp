// Replacing a file whole: the new text in place with the file's own mode, the old file untouched and no
// partial file left when the replacement cannot be made, and the partial files of killed writers removed.

#include "foundation/AtomicFile.hpp"
#include "foundation/RegularFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("atomic-file-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheFileWholeKeepingItsMode) {
    const Folder folder;
    const auto file = folder.path / "desktop.json";
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(foundation::replaceFile(file, "first\n"));
    EXPECT_EQ(foundation::readRegularFile(file, 100), std::string("first\n"));
    EXPECT_EQ(modeOf(file), 0644u);
    ::chmod(file.c_str(), 0600);
    const std::string large(300'000, 'x');
    ASSERT_TRUE(foundation::replaceFile(file, large));
    EXPECT_EQ(foundation::readRegularFile(file, 400'000), large);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"desktop.json"});
    ::umask(mask);
}

TEST(AtomicFile, AReplacementThatCannotBeMadeLeavesTheOldFileAndNoPartOfTheNew) {
    const Folder folder;
    // In place of the file, a folder with something in it: the rename is refused once the text is written.
    std::filesystem::create_directories(folder.path / "desktop.json" / "held");
    const auto refused = foundation::replaceFile(folder.path / "desktop.json", "new\n");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.reason().find("cannot replace " + (folder.path / "desktop.json").string() + ": "), std::string::npos) << refused.reason();
    EXPECT_EQ(folder.names(), std::vector<std::string>{"desktop.json"});
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "desktop.json" / "held"));

    // A folder that is not there: nothing to write in.
    const auto nowhere = foundation::replaceFile(folder.path / "missing" / "desktop.json", "new\n");
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.reason(), "cannot write " + (folder.path / "missing" / "desktop.json").string() + ": No such file or directory");
}

TEST(AtomicFile, RemovesThePartialFilesKilledWritersLeftAndNothingElse) {
    const Folder folder;
    for (const char* name : {".desktop.json.partial-a1B2c3", ".desktop.json.partial-zzzzzz", ".desktop.json.partial-toolong",
                             ".other.json.partial-a1B2c3", "desktop.json"})
        std::ofstream(folder.path / name) << "x";
    std::filesystem::create_symlink(folder.path / "desktop.json", folder.path / ".desktop.json.partial-link00");
    EXPECT_EQ(foundation::removeLeftoverPartials(folder.path / "desktop.json"), 2u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{".desktop.json.partial-link00", ".desktop.json.partial-toolong",
                                                        ".other.json.partial-a1B2c3", "desktop.json"}));
}

}  // namespace
