/*
 * Checks a key-value store that keeps each suite in an SQLite file of its own, below a temporary
 * data folder. Values go in through set and come back through object for any kind, through data
 * for raw bytes only, or through take, which also removes them. Other tests go round the store and
 * look at the file itself, or put something foreign in its place before opening. Failures are
 * expected as empty or false results. The folder is found through XDG_DATA_HOME and HOME, which
 * some tests change for the whole process.
 */
#include "TemporaryDataHome.hpp"

#include "foundation/UserDefaults.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

using foundation::PropertyList;
using foundation::UserDefaults;

namespace {

constexpr const char* suite = "group.org.example.tests";

class UserDefaultsTest : public TemporaryDataHome {
protected:
    // Spelled out here without asking the store, so that the store's own idea of its path can be
    // checked against it.
    std::filesystem::path storePath() const { return home / "app-groups" / suite / "defaults.sqlite"; }
};

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type and keeps the permissions with the set-id and sticky bits, so a
    // comparison with 0700 also shows that none of those are set.
    return info.st_mode & 07777;
}

// Runs SQL on a database file of the test's own making.
void runSQL(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    // Opening creates the file when it is missing, but not its folder, which the caller must have
    // made.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(UserDefaultsTest, WritesReadsReplacesAndRemoves) {
    {
        // The inner block ends this store's life before the next one opens, so the second block
        // can only find what reached the file.
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->path(), storePath());
        EXPECT_FALSE(store->data("nesk.widget.now"));
        EXPECT_FALSE(store->object("nesk.widget.now"));

        ASSERT_TRUE(store->set("nesk.widget.now", PropertyList::Data{'{', '}'}));
        // Replaces the value just written. The zero in the middle would cut the value down to one
        // byte if its length were ever taken from a terminator.
        ASSERT_TRUE(store->set("nesk.widget.now", PropertyList::Data{'[', 0, ']'}));
        // The half second is exact in a double, so the time can be compared for equality after its
        // trip.
        const PropertyList record = PropertyList::Dictionary{{"action", "add"}, {"from", "shortcut"}, {"at", 1.7e9 + 0.5}};
        ASSERT_TRUE(store->set("nesk.launch.pending", record));
        EXPECT_EQ(store->data("nesk.widget.now"), (PropertyList::Data{'[', 0, ']'}));
        EXPECT_EQ(store->object("nesk.launch.pending"), record);
    }
    {
        auto reopened = UserDefaults::open(suite);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->data("nesk.widget.now"), (PropertyList::Data{'[', 0, ']'}));
        EXPECT_TRUE(reopened->remove("nesk.widget.now"));
        // Removing a key that is no longer there counts as success.
        EXPECT_TRUE(reopened->remove("nesk.widget.now"));
        EXPECT_FALSE(reopened->object("nesk.widget.now"));
        EXPECT_TRUE(reopened->object("nesk.launch.pending"));
    }
}

TEST_F(UserDefaultsTest, DataIsAbsentForEveryOtherKind) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    // One value of each kind that is not raw bytes, including two that come close: a string
    // holding JSON and an array holding bytes. They all go to one key, so each write also changes
    // the kind of what was there before.
    for (const PropertyList& value : {PropertyList("{\"count\": 1}"), PropertyList(7), PropertyList(1.5), PropertyList(true),
                                      PropertyList(foundation::Date{0}), PropertyList(PropertyList::Array{PropertyList::Data{1}}),
                                      PropertyList(PropertyList::Dictionary{})}) {
        ASSERT_TRUE(store->set("key", value));
        EXPECT_FALSE(store->data("key"));
        EXPECT_EQ(store->object("key"), value);
    }
}

TEST_F(UserDefaultsTest, AValueTheStoreCannotKeepLeavesTheOldOne) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->set("key", "old"));
    // The byte 0xFF occurs nowhere in valid UTF-8, so this string cannot be kept as text. The
    // write must report failure and leave the row alone.
    EXPECT_FALSE(store->set("key", std::string("\xFF")));
    EXPECT_EQ(store->object("key"), PropertyList("old"));
}

TEST_F(UserDefaultsTest, OpenStoresOfOneSuiteSeeEachOthersWrites) {
    auto first = UserDefaults::open(suite);
    // Both stores are open before the write, so the second one can see the value only by going to
    // the file again at each read.
    auto second = UserDefaults::open(suite);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->set("key", 1));
    EXPECT_EQ(second->object("key"), PropertyList(1));
    auto other = UserDefaults::open("group.org.example.other");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->object("key"));
}

TEST_F(UserDefaultsTest, KeysAreBoundNeverSpliced) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->set("a", 1));
    // Pasted between quotes into a WHERE clause, this key would match every row and bring back the
    // value of "a".
    const std::string hostile = "a' OR '1'='1";
    EXPECT_FALSE(store->object(hostile));
    // Succeeds as the removal of an unknown key; that the table survived shows in the reads that
    // follow.
    EXPECT_TRUE(store->remove("x'; DROP TABLE defaults; --"));
    // The length 7 is given because a string made from the bare literal would end at the zero byte
    // and be just "nul", the very key that must stay absent below.
    EXPECT_TRUE(store->set(std::string("nul\0key", 7), 2));
    EXPECT_EQ(store->object(std::string("nul\0key", 7)), PropertyList(2));
    EXPECT_FALSE(store->object("nul"));
    EXPECT_EQ(store->object("a"), PropertyList(1));
}

TEST_F(UserDefaultsTest, BadSuiteNamesOpenNothingAndMakeNothing) {
    // Besides path tricks, the list has a name with a zero byte inside, one with a letter outside
    // ASCII, and one of 256 characters, a single character above the longest name that opens in
    // the next test.
    const std::string names[] = {"",
                                 ".",
                                 "..",
                                 "a..b",
                                 "a/b",
                                 "/abs",
                                 "../escape",
                                 ".hidden",
                                 "a\\b",
                                 "a b",
                                 std::string("a\0b", 3),
                                 "gr\xC3\xBCp",
                                 std::string(256, 'a')};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UserDefaults::isValidSuiteName(name));
        EXPECT_FALSE(UserDefaults::pathForSuite(name));
        EXPECT_FALSE(UserDefaults::open(name));
    }
    // Not even the app-groups folder may be left behind, so a name has to be checked before
    // anything is created.
    EXPECT_TRUE(std::filesystem::is_empty(home));
}

TEST_F(UserDefaultsTest, ReverseDNSNamesOpen) {
    // The edges of what is allowed: one character, 255 characters, capitals, and a dot at the end,
    // although a dot at the start is refused.
    for (const std::string& name : std::vector<std::string>{"group.com.brolt.nesk", "a", "A-b_c.9", "trailing.", std::string(255, 'z')}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(UserDefaults::open(name));
        EXPECT_EQ(UserDefaults::pathForSuite(name), home / "app-groups" / name / "defaults.sqlite");
    }
}

TEST_F(UserDefaultsTest, FoldersArePrivateAndTheFileIsOwnerOnly) {
    // With no mask, the modes found are those that the store asked for itself. A mask of 077 would
    // turn a folder made with 0777 into 0700 and hide the difference. The old mask returns before
    // the first assertion, which could leave the test early.
    const mode_t previousMask = ::umask(0);
    const auto store = UserDefaults::open(suite);
    ::umask(previousMask);
    ASSERT_TRUE(store);
    EXPECT_EQ(modeOf(home / "app-groups"), 0700u);
    EXPECT_EQ(modeOf(home / "app-groups" / suite), 0700u);
    EXPECT_EQ(modeOf(storePath()), 0600u);
}

TEST_F(UserDefaultsTest, TheStoreIsAWriteAheadLogDatabase) {
    // This store is gone by the end of the statement. Write-ahead logging is recorded in the
    // database file, so a separate connection can still find it.
    ASSERT_TRUE(UserDefaults::open(suite));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    // The text belongs to the statement and must be used before it is finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "wal");
    sqlite3_finalize(query);
    sqlite3_close(db);
}

TEST_F(UserDefaultsTest, ForeignOrDamagedFilesAreNeverOpenedNorChanged) {
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<char> noise(4096);
    for (auto& byte : noise) byte = static_cast<char>(random());
    const std::string sqliteHeader = "SQLite format 3";
    std::vector<char> fakeHeader(sqliteHeader.begin(), sqliteHeader.end());
    // The terminating zero is part of the mark: 15 characters and the zero make the 16 bytes that
    // open an SQLite file. What follows is filler, so a look at the mark alone would take this for
    // a database.
    fakeHeader.push_back('\0');
    fakeHeader.resize(4096, '\x5A');

    const struct {
        const char* name;
        std::vector<char> bytes;             // a file of these bytes,
        const char* sql;                     // or, when set, a database made by this SQL
    } cases[] = {
        {"random bytes", noise, nullptr},
        {"a text file", {'h', 'e', 'l', 'l', 'o', '\n'}, nullptr},
        {"a SQLite header over garbage", fakeHeader, nullptr},
        {"another program's database", {}, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x')"},
        {"our table name with other columns", {}, "CREATE TABLE defaults (name TEXT, value INTEGER)"},
        {"our table without our mark",
         {},
         "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID"},
        {"an empty database marked by another program", {}, "PRAGMA application_id = 1234"},
    };
    // The files made by SQL are sound databases, so they must be refused for what they hold. The
    // table with the right columns fails for want of the application mark, and the empty database
    // because its mark is 1234.
    for (const auto& [name, bytes, sql] : cases) {
        SCOPED_TRACE(name);
        // Clears the whole folder, so nothing that SQLite may have put beside the last database
        // reaches the next case.
        std::filesystem::remove_all(home / "app-groups");
        if (sql != nullptr) {
            std::filesystem::create_directories(storePath().parent_path());
            runSQL(storePath(), sql);
        } else {
            writeFile(storePath(), bytes);
        }
        // Taken after the file is prepared and just before the open, so a difference afterwards
        // can only come from the attempt to open it.
        const auto before = contents(storePath());
        EXPECT_FALSE(UserDefaults::open(suite));
        EXPECT_EQ(contents(storePath()), before);
    }
}

TEST_F(UserDefaultsTest, AStoreThatCannotBeMadeFailsSilently) {
    // The obstacle moves down the path one level at a time: the common folder, the suite's folder,
    // then the database itself.
    const struct {
        const char* name;
        std::filesystem::path file;  // a plain file where a folder or the database belongs
        bool asFolder;               // or a folder where the database belongs
    } cases[] = {
        {"the app-groups folder is a file", "app-groups", false},
        {"the suite folder is a file", std::filesystem::path("app-groups") / suite, false},
        {"the database is a folder", std::filesystem::path("app-groups") / suite / "defaults.sqlite", true},
    };
    for (const auto& [name, file, asFolder] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(home / "app-groups");
        if (asFolder)
            std::filesystem::create_directories(home / file);
        else
            writeFile(home / file, {'x'});
        EXPECT_FALSE(UserDefaults::open(suite));
    }
    // A path that leads through a plain file cannot be created, so here it is the data folder
    // itself that fails.
    writeFile(home / "plain-file", {'x'});
    ::setenv("XDG_DATA_HOME", (home / "plain-file" / "below").c_str(), 1);
    EXPECT_FALSE(UserDefaults::open(suite));
}

TEST_F(UserDefaultsTest, AnUnwritableDataFolderFailsSilently) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    // Reading and entering stay allowed, so that the folder can still be listed for the check that
    // nothing was made.
    std::filesystem::permissions(home, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(UserDefaults::open(suite));
    EXPECT_TRUE(std::filesystem::is_empty(home));
}

TEST_F(UserDefaultsTest, AnUnsetDataHomeFallsBackToTheHomeFolder) {
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because the text that getenv points to may change when the variable is set
    // again.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    // Unset, empty and relative must give the same result, since the XDG rules accept only
    // absolute paths. The cast lets the list take its element type from a null pointer beside
    // string literals.
    for (const char* dataHome : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        SCOPED_TRACE(dataHome ? dataHome : "(unset)");
        if (dataHome)
            ::setenv("XDG_DATA_HOME", dataHome, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        // Only the path is worked out here; no store is opened.
        EXPECT_EQ(UserDefaults::pathForSuite(suite), home / ".local" / "share" / "app-groups" / suite / "defaults.sqlite");
    }
    ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

TEST_F(UserDefaultsTest, TakeReadsAndRemovesOnce) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    const PropertyList record = PropertyList::Dictionary{{"action", "talk"}, {"from", "control"}, {"at", 1.7e9 + 0.25}};
    ASSERT_TRUE(store->set("nesk.launch.pending", record));
    ASSERT_TRUE(store->set("other", "kept"));
    // Gives the value and deletes its row in one call. The second take and the plain read both
    // come back empty, so the record can be acted on only once, while the other key keeps its
    // value.
    EXPECT_EQ(store->take("nesk.launch.pending"), record);
    EXPECT_FALSE(store->take("nesk.launch.pending"));
    EXPECT_FALSE(store->object("nesk.launch.pending"));
    EXPECT_EQ(store->object("other"), PropertyList("kept"));
    // A key that was never written looks the same as one already taken.
    EXPECT_FALSE(store->take("never.written"));
}
