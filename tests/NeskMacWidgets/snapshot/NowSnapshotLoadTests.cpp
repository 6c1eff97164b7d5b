/*
 * Runs NowSnapshot::load() against real stores on disk: a stored blob of JSON comes back as the
 * decoded snapshot, while a value of the wrong type, malformed content or a store that cannot be
 * opened gives an absent result. The fixture points XDG_DATA_HOME at a folder of the test's own
 * and store() writes there through UserDefaults; load() takes no path, so the variable must be set
 * before either runs. Several tests compare contents() from before and after the load to show that
 * reading left the disk alone.
 */
#include "snapshot/NowSnapshot.hpp"

#include "support/StoredBytes.hpp"

#include "Resources/Settings.hpp"
#include "foundation/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using foundation::PropertyList;
using foundation::UserDefaults;
using nesk::NowSnapshot;

// Must be the key that load() reads: with another one the tests of absent results would still
// pass, but for the wrong reason.
constexpr const char* snapshotKey = "nesk.widget.now";

const std::string validJSON =
    R"({"date":740000000.5,"count":1,"rows":[{"id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","title":"Buy milk","kind":"none"}]})";

// Makes a data value; a PropertyList built straight from the string is a text, which load()
// refuses.
PropertyList blob(const std::string& text) { return PropertyList::Data(text.begin(), text.end()); }

std::string fileBytes(const fs::path& path) {
    // A file that cannot be opened reads as empty text, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry under root, with the bytes of each file: reading must leave all of it as it was, but the
// bytes of the store's -shm file, where readers write their read marks (only that it exists counts).
std::map<std::string, std::string> contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(root)) return {{root.string(), fileBytes(root)}};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().string();
        files[name] = entry.is_regular_file() && !name.ends_with("-shm") ? fileBytes(entry.path()) : "";
    }
    return files;
}

// Each test gets its own data folder, so stores never leak between tests or from the machine.
class NowSnapshotLoad : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs apart, and the test name keeps the tests of one run
        // apart.
        root_ = fs::temp_directory_path() / ("nesk-load-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left behind.
        fs::remove_all(root_);
        fs::create_directories(root_);
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    // A failed ASSERT here returns from this helper only: the test is marked as failed, but its
    // body goes on.
    void store(const PropertyList& value) {
        auto defaults = UserDefaults::open(nesk::AppGroupIdentifier);
        ASSERT_TRUE(defaults);
        ASSERT_TRUE(defaults->set(snapshotKey, value));
    }

    fs::path root_;
};

TEST_F(NowSnapshotLoad, ReadsTheStoredSnapshot) {
    store(blob(validJSON));
    const auto loaded = NowSnapshot::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, *NowSnapshot::decodeJSON(validJSON));
    EXPECT_EQ(loaded->rows.at(0).title, "Buy milk");
}

TEST_F(NowSnapshotLoad, SeesEachNewSnapshot) {
    store(blob(validJSON));
    ASSERT_TRUE(NowSnapshot::load());
    // The count is 9 with no rows at all, and the load must still succeed: count is not tied to
    // the number of rows.
    store(blob(R"({"date":1,"count":9,"rows":[]})"));
    const auto loaded = NowSnapshot::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->count, 9);
}

TEST_F(NowSnapshotLoad, EveryFailureIsAbsentAndLeavesTheStoreAsItWas) {
    // An absent value means that nothing is put under the key. The text and array cases carry the
    // valid JSON itself, so only the wrapping can be the reason for the refusal.
    const std::pair<const char*, std::optional<PropertyList>> cases[] = {
        {"nothing stored", std::nullopt},
        {"a text instead of a blob", PropertyList(validJSON)},
        {"a number instead of a blob", PropertyList(std::int64_t{7})},
        {"a dictionary instead of a blob", PropertyList(PropertyList::Dictionary{{"date", 1.0}})},
        {"an empty blob", blob("")},
        {"not JSON", blob("{\"date\":")},
        {"a JSON array", blob("[" + validJSON + "]")},
        {"required key missing", blob(R"({"date":1,"rows":[]})")},
        {"a kind in capitals", blob(R"({"date":1,"count":1,"rows":[{"id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","title":"t","kind":"None"}]})")},
        {"date as a text", blob(R"({"date":"2024-06-10","count":1,"rows":[]})")},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        {
            // The inner scope destroys this UserDefaults before contents() is first taken, so
            // nothing it does on closing can fall between the two listings.
            auto defaults = UserDefaults::open(nesk::AppGroupIdentifier);
            ASSERT_TRUE(defaults);
            // The cases share one store, so the value of the previous case has to go first.
            ASSERT_TRUE(defaults->remove(snapshotKey));
            // Gives the store an entry even when the case stores nothing, so that case meets a
            // missing key and not a missing store.
            ASSERT_TRUE(defaults->set("other.key", PropertyList("kept")));
            if (value) {
                ASSERT_TRUE(defaults->set(snapshotKey, *value));
            }
        }
        const auto before = contents(root_);
        ASSERT_FALSE(before.empty());
        EXPECT_FALSE(NowSnapshot::load());
        EXPECT_EQ(contents(root_), before);
        auto defaults = UserDefaults::open(nesk::AppGroupIdentifier);
        ASSERT_TRUE(defaults);
        const auto stored = defaults->object(snapshotKey);
        EXPECT_EQ(stored ? std::optional(*stored) : std::nullopt, value);
    }
}

TEST_F(NowSnapshotLoad, AFreshDataFolderStaysEmpty) {
    EXPECT_FALSE(NowSnapshot::load());
    EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(NowSnapshotLoad, AStoreInAReadOnlyFolderIsRead) {
    store(blob(validJSON));
    const auto file = *UserDefaults::pathForSuite(nesk::AppGroupIdentifier);
    fs::permissions(file, fs::perms::owner_read);
    // Without write permission no file can be created beside the store; the execute bit still lets
    // the files inside be opened.
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto before = contents(root_);
    EXPECT_EQ(NowSnapshot::load(), NowSnapshot::decodeJSON(validJSON));
    EXPECT_EQ(contents(root_), before);
    // Removing a file needs write permission on its folder, so TearDown could not delete the store
    // without this.
    fs::permissions(file.parent_path(), fs::perms::owner_all);
}

// Values of another program's making under the snapshot key: absent at once, the store left as it was.
TEST_F(NowSnapshotLoad, HostileStoredValuesAreAbsent) {
    const auto file = *UserDefaults::pathForSuite(nesk::AppGroupIdentifier);
    const std::pair<const char*, stored_bytes::Bytes> cases[] = {
        {"arrays that expand to a billion values", stored_bytes::expandingArrays(30)},
        {"a blob whose length passes its end", {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF}},
        {"JSON outside a property list", {'{', '}'}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Creates the store with the key in it, and in later rounds replaces the raw bytes of the
        // case before.
        store(PropertyList("placeholder"));
        ASSERT_TRUE(stored_bytes::storeRawValue(file, snapshotKey, bytes));
        const auto before = contents(root_);
        EXPECT_FALSE(NowSnapshot::load());
        EXPECT_EQ(contents(root_), before);
    }
}

TEST_F(NowSnapshotLoad, AStoreReachedThroughASymbolicLinkIsAbsent) {
    store(blob(validJSON));
    const auto file = *UserDefaults::pathForSuite(nesk::AppGroupIdentifier);
    // The store behind the link still holds the valid snapshot, so only the link can make the load
    // fail.
    const auto moved = root_ / "moved.sqlite";
    fs::rename(file, moved);
    fs::create_symlink(moved, file);
    EXPECT_FALSE(NowSnapshot::load());
}

TEST_F(NowSnapshotLoad, AStoreThatCannotBeOpenedIsAbsent) {
    // A file where the data folder should be: no store can be made under it.
    const fs::path file = root_ / "not-a-folder";
    // The temporary stream closes at the end of this statement, so the byte is on disk before the
    // store is tried.
    std::ofstream(file) << "x";
    ::setenv("XDG_DATA_HOME", file.c_str(), 1);
    ASSERT_FALSE(UserDefaults::open(nesk::AppGroupIdentifier));
    EXPECT_FALSE(NowSnapshot::load());
    EXPECT_EQ(fileBytes(file), "x");
}

}  // namespace
