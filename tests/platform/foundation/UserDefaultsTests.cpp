/*
 * Exercises a key-value store that keeps property lists in one SQLite file per suite, below a
 * temporary data folder. Tests open it for writing or through openForReading, then look both at
 * the values returned and at what is left on disk: modes, journal mode, and file contents taken
 * before and after. failureOf reduces a result to its kind of failure, so tables can list the
 * expected cause next to each setup. Stores live in inner blocks or as temporaries where a test
 * needs the connection closed before its next step.
 */
#include "support/StoredBytes.hpp"
#include "support/TemporaryDataHome.hpp"
#include "support/Unprivileged.hpp"

#include "foundation/UserDefaults.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>

using foundation::PropertyList;
using foundation::UserDefaults;
using Failure = UserDefaults::Failure;

// The kind of failure of a store operation, or none when it succeeded.
template <class T>
Failure failureOf(const foundation::Result<T, Failure>& result) {
    // A successful result has no failure to ask for, so failure() is called only on the other
    // branch.
    return result ? Failure::none : result.failure();
}

namespace {

constexpr const char* suite = "group.org.example.tests";

class UserDefaultsTest : public TemporaryDataHome {
protected:
    // The layout is spelled out here instead of being asked from UserDefaults, so the tests can
    // compare it with path() and pathForSuite().
    std::filesystem::path storePath() const { return home / "app-groups" / suite / "defaults.sqlite"; }
};

// The mask drops the file-type bits and keeps setuid, setgid and sticky, so a regular file of mode
// 0100600 gives 0600 and a stray special bit would show. If stat fails, the zeroed struct yields 0
// after the failure is recorded.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs SQL on a database file of the test's own making.
void runSQL(const std::filesystem::path& path, const char* sql) {
    // sqlite3_open makes a missing database but not its folder, so the folder must exist before
    // the call. A failed ASSERT here leaves only this helper; the calling test goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(UserDefaultsTest, WritesReadsReplacesAndRemoves) {
    {
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->path(), storePath());
        EXPECT_FALSE(store->data("nesk.widget.now"));
        EXPECT_FALSE(store->object("nesk.widget.now"));

        ASSERT_TRUE(store->set("nesk.widget.now", PropertyList::Data{'{', '}'}));
        // The second value replaces the first, and its zero byte in the middle shows that the
        // length is stored, not measured up to a NUL.
        ASSERT_TRUE(store->set("nesk.widget.now", PropertyList::Data{'[', 0, ']'}));
        const PropertyList record = PropertyList::Dictionary{{"action", "add"}, {"from", "shortcut"}, {"at", 1.7e9 + 0.5}};
        ASSERT_TRUE(store->set("nesk.launch.pending", record));
        EXPECT_EQ(store->data("nesk.widget.now"), (PropertyList::Data{'[', 0, ']'}));
        EXPECT_EQ(store->object("nesk.launch.pending"), record);
    }
    {
        // The first store went out of scope with its block, so what is read now must come from the
        // file.
        auto reopened = UserDefaults::open(suite);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->data("nesk.widget.now"), (PropertyList::Data{'[', 0, ']'}));
        EXPECT_TRUE(reopened->remove("nesk.widget.now"));
        // Removing a key that is already gone counts as success.
        EXPECT_TRUE(reopened->remove("nesk.widget.now"));
        EXPECT_FALSE(reopened->object("nesk.widget.now"));
        EXPECT_TRUE(reopened->object("nesk.launch.pending"));
    }
}

TEST_F(UserDefaultsTest, DataIsAbsentForEveryOtherKind) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    // data() goes by the kind of the outermost value: text that looks like JSON is not data, and
    // neither is an array whose only element is data.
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
    // The byte FF never occurs in UTF-8, so the value has no encoded form and the write must fail
    // without touching the row already there.
    EXPECT_FALSE(store->set("key", std::string("\xFF")));
    EXPECT_EQ(store->object("key"), PropertyList("old"));
}

TEST_F(UserDefaultsTest, OpenStoresOfOneSuiteSeeEachOthersWrites) {
    auto first = UserDefaults::open(suite);
    auto second = UserDefaults::open(suite);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->set("key", 1));
    // The second store was opened before the write, so it has to look in the database on each read
    // and cannot rely on a copy made when it opened.
    EXPECT_EQ(second->object("key"), PropertyList(1));
    // Another suite is another file, so the same key is absent there.
    auto other = UserDefaults::open("group.org.example.other");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->object("key"));
}

TEST_F(UserDefaultsTest, KeysAreBoundNeverSpliced) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->set("a", 1));
    // Spliced into a WHERE clause, this text would make the condition true for each row and return
    // the value of "a". As a bound key it matches nothing.
    const std::string hostile = "a' OR '1'='1";
    EXPECT_FALSE(store->object(hostile));
    EXPECT_TRUE(store->remove("x'; DROP TABLE defaults; --"));
    // The length of 7 takes in the NUL and the three letters after it. A key cut at the NUL would
    // be stored as "nul", and the lookup of "nul" below would then find it.
    EXPECT_TRUE(store->set(std::string("nul\0key", 7), 2));
    EXPECT_EQ(store->object(std::string("nul\0key", 7)), PropertyList(2));
    EXPECT_FALSE(store->object("nul"));
    EXPECT_EQ(store->object("a"), PropertyList(1));
}

TEST_F(UserDefaultsTest, BadSuiteNamesOpenNothingAndMakeNothing) {
    // The 256 letters are one more than the longest name the next test opens. The row with a NUL
    // needs its length given, or it would be read as the valid name "a".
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
    // Refusal has to come before the first folder is made: not even app-groups may appear.
    EXPECT_TRUE(std::filesystem::is_empty(home));
}

TEST_F(UserDefaultsTest, ReverseDNSNamesOpen) {
    // A dot may end a name or stand alone inside it, though the test above refuses it in first
    // place or doubled. 255 characters is the longest name that opens.
    for (const std::string& name : std::vector<std::string>{"group.com.brolt.nesk", "a", "A-b_c.9", "trailing.", std::string(255, 'z')}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(UserDefaults::open(name));
        EXPECT_EQ(UserDefaults::pathForSuite(name), home / "app-groups" / name / "defaults.sqlite");
    }
}

TEST_F(UserDefaultsTest, FoldersArePrivateAndTheFileIsOwnerOnly) {
    // With no mask, the modes below are those the store asks for itself, not ones narrowed by the
    // environment. The mask belongs to the whole process, so it is put back before an assertion
    // can leave the test.
    const mode_t previousMask = ::umask(0);
    const auto store = UserDefaults::open(suite);
    ::umask(previousMask);
    ASSERT_TRUE(store);
    EXPECT_EQ(modeOf(home / "app-groups"), 0700u);
    EXPECT_EQ(modeOf(home / "app-groups" / suite), 0700u);
    EXPECT_EQ(modeOf(storePath()), 0600u);
}

// Opened read-only so that asking for the mode does not change it. If a step fails the text stays
// empty and matches no expected mode.
std::string journalMode(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
        mode = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    // The column's text belongs to the statement and is gone once it is finalized, which is why it
    // is copied into a string first. Finalizing a null statement does nothing, so this is also
    // right when preparing failed.
    sqlite3_finalize(query);
    sqlite3_close(db);
    return mode;
}

// Every entry under root, with the bytes of each file but the -shm files: a reader writes its read marks
// there, so only that they exist counts.
std::map<std::string, std::string> tree(const std::filesystem::path& root) {
    // The map is ordered by path, so two trees are equal exactly when names and recorded bytes
    // agree, whatever order the folders were listed in.
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().string();
        const bool sharedMemory = name.ends_with("-shm");
        std::ifstream in(entry.path(), std::ios::binary);
        // Folders and -shm files get an empty text, so they count by presence alone. Modes and
        // times are not recorded.
        entries[name] = entry.is_regular_file() && !sharedMemory ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
    }
    return entries;
}

// Looks at the entry itself and not at what a link leads to, so a dangling link counts as
// existing. With the error code passed, a missing path gives false and does not throw.
bool exists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The store is a write-ahead log whose -wal and -shm files stay when the last connection closes, so that
// readers find them and make nothing; a log grown by a large value is cut back once it is in the database.
TEST_F(UserDefaultsTest, TheStoreKeepsAWriteAheadLogWhoseFilesStay) {
    {
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store && store->set("large", PropertyList::Data(3 * 1024 * 1024, 7)));
        // SQLite starts a copied log again from its beginning only when the next write comes, so a
        // small write follows the large one before the log is measured.
        ASSERT_TRUE(store->set("small", 1));
    }
    EXPECT_EQ(journalMode(storePath()), "wal");
    for (const char* suffix : {"-wal", "-shm"}) EXPECT_TRUE(exists(storePath().string() + suffix)) << suffix;
    // The value alone is 3 MiB, so a log of at most 1 MiB shows both that the value has moved into
    // the database and that the file was shortened afterwards.
    EXPECT_LE(std::filesystem::file_size(storePath().string() + "-wal"), 1024u * 1024u);

    // Taken after journalMode has closed its own connection, so the only one between the two
    // snapshots is the reader's.
    const auto before = tree(home);
    {
        const auto reader = UserDefaults::openForReading(suite);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->object("small"), PropertyList(1));
    }
    // Compared after the reader has closed, since the last connection to leave a log is the one
    // that would normally delete its files.
    EXPECT_EQ(tree(home), before);
}

// Stores of earlier versions kept a rollback journal, and earlier write-ahead-log stores had their -wal
// and -shm files deleted by the last connection. Both are read; the next writer leaves a log whose files
// stay.
TEST_F(UserDefaultsTest, StoresOfEarlierVersionsAreReadAndTurnedIntoALogByTheNextWriter) {
    const struct {
        const char* name;
        const char* mode;  // as an earlier version left it, its connection closed
        bool readerMakesLogFiles;
    } cases[] = {{"a rollback journal", "DELETE", false}, {"a log whose files were deleted", "WAL", true}};
    for (const auto& [name, mode, readerMakesLogFiles] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(home / "app-groups");
        // The store is a temporary that closes within this statement. Deleting its -wal file next
        // relies on the value having reached the database file by then.
        ASSERT_TRUE(UserDefaults::open(suite)->set("kept", "old"));
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(storePath().string() + suffix);
        // This plain connection sets the mode and is the last to close, so SQLite removes the
        // log's files as it leaves. That gives the starting state the assertions below confirm.
        runSQL(storePath(), (std::string("PRAGMA journal_mode=") + mode).c_str());
        // The file's header says which (byte 18: 1 for a rollback journal, 2 for a log); reading it with
        // SQLite would make the log's files.
        ASSERT_EQ(contents(storePath()).at(18), std::string(mode) == "WAL" ? 2 : 1);
        ASSERT_FALSE(exists(storePath().string() + "-wal"));
        {
            const auto reader = UserDefaults::openForReading(suite);
            ASSERT_TRUE(reader);
            EXPECT_EQ(reader->object("kept"), PropertyList("old"));
        }
        // In a writable folder SQLite makes a log's missing files once, for a reader too.
        EXPECT_EQ(exists(storePath().string() + "-wal"), readerMakesLogFiles);
        EXPECT_EQ(exists(storePath().string() + "-shm"), readerMakesLogFiles);

        // The writer must convert the store in place: the mode becomes a log with both files
        // present, and the value written before the conversion is still there.
        ASSERT_TRUE(UserDefaults::open(suite)->set("new", 1));
        EXPECT_EQ(journalMode(storePath()), "wal");
        for (const char* suffix : {"-wal", "-shm"}) EXPECT_TRUE(exists(storePath().string() + suffix)) << suffix;
        EXPECT_EQ(UserDefaults::openForReading(suite)->object("kept"), PropertyList("old"));
    }
}

// A reader cannot make a log's missing files in a read-only folder: it says so, and makes nothing.
TEST_F(UserDefaultsTest, ALogWithoutItsFilesInAReadOnlyFolderCannotBeReadAndSaysWhy) {
    // Root is not held back by permission bits, so the read-only folder would mean nothing if the
    // test ran with root's rights.
    asUnprivilegedUser(home, [&] {
        ASSERT_TRUE(UserDefaults::open(suite)->set("kept", "old"));
        const struct {
            const char* name;
            std::vector<const char*> removed;
        } cases[] = {{"both missing", {"-wal", "-shm"}}, {"the -shm file missing", {"-shm"}}};
        for (const auto& [name, removed] : cases) {
            SCOPED_TRACE(name);
            // Writing again at the start of each pass brings back the log files the previous pass
            // deleted, so each case removes only its own.
            ASSERT_TRUE(UserDefaults::open(suite)->set("kept", "old"));
            for (const char* suffix : removed) std::filesystem::remove(storePath().string() + suffix);
            // Read and search without write lets the reader list the folder and open files in it,
            // but not create one.
            std::filesystem::permissions(storePath().parent_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            const auto before = tree(home);
            EXPECT_EQ(failureOf(UserDefaults::openForReading(suite)), Failure::missingLogFiles);
            EXPECT_EQ(tree(home), before);
            // Restored before the next pass, whose writer has to make files in this folder again.
            std::filesystem::permissions(storePath().parent_path(), std::filesystem::perms::owner_all);
        }
    });
}

TEST_F(UserDefaultsTest, ReadingMakesNothingAndFindsNoStoreWhereNoneWasMade) {
    // A missing store is a failure of its own for a reader, where a writer would make one.
    EXPECT_EQ(failureOf(UserDefaults::openForReading(suite)), Failure::missing);
    EXPECT_TRUE(std::filesystem::is_empty(home));

    // A made but empty store folder is no store either.
    std::filesystem::create_directories(storePath().parent_path());
    EXPECT_EQ(failureOf(UserDefaults::openForReading(suite)), Failure::missing);
    EXPECT_TRUE(std::filesystem::is_empty(storePath().parent_path()));
}

TEST_F(UserDefaultsTest, AStoreInAReadOnlyFolderOrFileIsReadAndNothingIsWritten) {
    {
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store && store->set("key", "value"));
    }
    // The file is changed before its folder, and the store's block has ended, so its connection is
    // closed before either becomes read-only.
    std::filesystem::permissions(storePath(), std::filesystem::perms::owner_read);
    std::filesystem::permissions(storePath().parent_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const auto before = tree(home);
    {
        const auto reader = UserDefaults::openForReading(suite);
        ASSERT_TRUE(reader) << static_cast<int>(reader.failure());
        EXPECT_EQ(reader->object("key"), PropertyList("value"));
        // The two failures are kept apart: a value that exists but is not data gives wrongKind,
        // and a key that was never written gives noValue.
        EXPECT_EQ(failureOf(reader->data("key")), Failure::wrongKind);
        EXPECT_EQ(failureOf(reader->object("other")), Failure::noValue);
        // Compared once while the reader is open and again after it has closed, because files can
        // be made on opening and deleted on closing.
        EXPECT_EQ(tree(home), before);
    }
    EXPECT_EQ(tree(home), before);
    // Emptying a folder needs write permission on the folder itself, so it is given back for the
    // cleanup. The file's own mode does not matter for that.
    std::filesystem::permissions(storePath().parent_path(), std::filesystem::perms::owner_all);
}

// A read-only database file refuses writes. A read-only folder no longer does: a write makes and deletes
// no file, and the database, -wal and -shm files stay writable.
TEST_F(UserDefaultsTest, AWriteToAReadOnlyStoreSaysSoAndKeepsTheValue) {
    asUnprivilegedUser(home, [&] {
        const struct {
            const char* name;
            // The path is joined to the suite folder, so "." names the folder itself.
            std::filesystem::path made;  // made read-only: the file or its folder
            Failure writing;
            const char* after;
        } cases[] = {{"a read-only file", "defaults.sqlite", Failure::readOnly, "old"}, {"a read-only folder", ".", Failure::none, "new"}};
        for (const auto& [name, made, writing, after] : cases) {
            SCOPED_TRACE(name);
            // Each pass starts by writing "old" again, as the previous one may have left "new"
            // behind.
            ASSERT_TRUE(UserDefaults::open(suite)->set("key", "old"));
            const auto target = storePath().parent_path() / made;
            std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            {
                auto store = UserDefaults::open(suite);
                // Opening for writing must succeed even when the file is read-only; the refusal
                // comes only with the write, and the value stays readable.
                ASSERT_TRUE(store);
                EXPECT_EQ(failureOf(store->set("key", "new")), writing);
                EXPECT_EQ(store->object("key"), PropertyList(after));
            }
            std::filesystem::permissions(target, std::filesystem::perms::owner_all);
        }
    });
}

TEST_F(UserDefaultsTest, AReaderCannotWrite) {
    ASSERT_TRUE(UserDefaults::open(suite)->set("key", 1));
    auto reader = UserDefaults::openForReading(suite);
    ASSERT_TRUE(reader);
    // Both kinds of change give readOnly, though the file and its folder are writable here: the
    // limit comes from how the store was opened.
    EXPECT_EQ(failureOf(reader->set("key", 2)), Failure::readOnly);
    EXPECT_EQ(failureOf(reader->remove("key")), Failure::readOnly);
    EXPECT_EQ(reader->object("key"), PropertyList(1));
}

// Neither readers nor writers follow a symbolic link below the data folder; what the link points at is
// left as it was. The data folder itself may be a link: a person chose it.
TEST_F(UserDefaultsTest, SymbolicLinksBelowTheDataFolderAreNeverFollowed) {
    const auto elsewhere = home / "elsewhere";
    const struct {
        const char* name;
        std::filesystem::path link;  // a link to the same path under elsewhere
    } cases[] = {
        {"the store file", std::filesystem::path("app-groups") / suite / "defaults.sqlite"},
        {"the suite folder", std::filesystem::path("app-groups") / suite},
        {"the app-groups folder", "app-groups"},
    };
    for (const auto& [name, link] : cases) {
        SCOPED_TRACE(name);
        // remove_all deletes a link and not what it points at, so the store under elsewhere needs
        // its own removal on the next line.
        std::filesystem::remove_all(home / "app-groups");
        std::filesystem::remove_all(elsewhere);
        // A real store elsewhere, world-readable, reached through the link.
        ::setenv("XDG_DATA_HOME", elsewhere.c_str(), 1);
        // The data folder is switched for a moment so that UserDefaults makes the real store under
        // elsewhere itself.
        ASSERT_TRUE(UserDefaults::open(suite)->set("key", "elsewhere"));
        // With full access for everybody, file permissions cannot be the reason the later opens
        // fail; only the link is left.
        std::filesystem::permissions(elsewhere / "app-groups" / suite / "defaults.sqlite", std::filesystem::perms::all);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::filesystem::create_directories((home / link).parent_path());
        // The target has the same relative path as the link, so an open that followed it would
        // reach a working store and succeed.
        std::filesystem::create_symlink(elsewhere / link, home / link);
        const auto before = tree(elsewhere);

        EXPECT_EQ(failureOf(UserDefaults::openForReading(suite)), Failure::symbolicLink);
        EXPECT_EQ(failureOf(UserDefaults::open(suite)), Failure::symbolicLink);
        EXPECT_EQ(tree(elsewhere), before);
    }

    // Only the link from the last pass goes. The store under elsewhere stays, and the reads below
    // reach it through the linked data folder.
    std::filesystem::remove_all(home / "app-groups");
    const auto linkedHome = home / "linked-home";
    std::filesystem::create_directory_symlink(elsewhere, linkedHome);
    ::setenv("XDG_DATA_HOME", linkedHome.c_str(), 1);
    EXPECT_EQ(UserDefaults::openForReading(suite)->object("key"), PropertyList("elsewhere"));
    EXPECT_TRUE(UserDefaults::open(suite)->set("key", "through the data folder's link"));
}

// The -wal and -shm files beside the store are never opened through a link either: writing and reading
// fail, and the file the link points at stays as it was.
TEST_F(UserDefaultsTest, ALogFileLinkedElsewhereIsNeverOpenedThroughTheLink) {
    const auto target = home / "target";
    const std::vector<char> secret = {'s', 'e', 'c', 'r', 'e', 't'};
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        // A completed write leaves both log files beside the store, so the file about to be
        // replaced by a link is there to remove.
        ASSERT_TRUE(UserDefaults::open(suite)->set("key", "old"));
        const std::string link = storePath().string() + suffix;
        std::filesystem::remove(link);
        writeFile(target, secret);
        std::filesystem::create_symlink(target, link);

        EXPECT_EQ(failureOf(UserDefaults::open(suite)), Failure::symbolicLink);
        EXPECT_EQ(failureOf(UserDefaults::openForReading(suite)), Failure::symbolicLink);
        // The target is compared byte for byte, and the next line checks that the link is still a
        // link and was not swapped for a real file.
        EXPECT_EQ(contents(target), secret);
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));

        std::filesystem::remove(link);
        // With the link gone the store works again: the value is in the database, and in a
        // writable folder the missing log file can be made anew.
        EXPECT_EQ(UserDefaults::openForReading(suite)->object("key"), PropertyList("old"));
    }
}

TEST_F(UserDefaultsTest, FailuresNameTheirCause) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;  // given the store's path
        // A reader and a writer can differ on the same setup: with no store the reader reports
        // missing, while the writer makes one and reports none.
        Failure reading;
        Failure writing;
    } cases[] = {
        {"no store", [](const auto&) {}, Failure::missing, Failure::none},
        {"another program's database",
         [](const auto& path) {
             std::filesystem::create_directories(path.parent_path());
             runSQL(path, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
         },
         Failure::notAStore, Failure::notAStore},
        {"our table in another program's database",
         [](const auto& path) {
             std::filesystem::create_directories(path.parent_path());
             // Table name and columns alone must not be enough, so this database has both, and
             // even a row under the key that is read below.
             runSQL(path, "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;"
                          "INSERT INTO defaults VALUES ('key', x'00')");
         },
         Failure::notAStore, Failure::notAStore},
        {"a text file",
         [](const auto& path) {
             std::filesystem::create_directories(path.parent_path());
             std::ofstream(path) << "not a database, but long enough to be taken for one by its length alone...........";
         },
         Failure::notAStore, Failure::notAStore},
        {"a folder where the file belongs", [](const auto& path) { std::filesystem::create_directories(path); }, Failure::notAStore,
         Failure::notAStore},
        {"a file where the suite folder belongs",
         [](const auto& path) {
             std::filesystem::create_directories(path.parent_path().parent_path());
             std::ofstream(path.parent_path()) << "x";
         },
         Failure::notAFolder, Failure::notAFolder},
    };
    for (const auto& [name, make, reading, writing] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(home / "app-groups");
        make(storePath());
        // A reader may find out only when it reads a value.
        const auto reader = UserDefaults::openForReading(suite);
        // When opening succeeds, the failure is taken from the first read instead, so the table
        // need not say at which of the two steps a reader notices.
        EXPECT_EQ(reader ? failureOf(reader->object("key")) : reader.failure(), reading);
        EXPECT_EQ(failureOf(UserDefaults::open(suite)), writing);
    }
}

TEST_F(UserDefaultsTest, StoredValuesThatExpandOrAreDamagedAreRefusedAndKept) {
    ASSERT_TRUE(UserDefaults::open(suite)->set("other", "kept"));
    // object() has to build the whole value and fails on the bound. data() needs only the
    // outermost kind, sees an array and answers wrongKind without expanding it. The last row is no
    // property list at all, so both calls give unreadableValue. In the second row 200 references
    // to 2,000 bytes make 1 + 200 * 2001 = 400,201 units.
    const struct {
        const char* name;
        stored_bytes::Bytes bytes;
        Failure asObject;
        Failure asData;
    } cases[] = {
        {"arrays expanding to a billion values", stored_bytes::expandingArrays(30), Failure::unreadableValue, Failure::wrongKind},
        {"a blob repeated past the bound", stored_bytes::arrayOfSharedData(200, 2000), Failure::unreadableValue, Failure::wrongKind},
        {"not a property list", {'{', '}'}, Failure::unreadableValue, Failure::unreadableValue},
    };
    for (const auto& [name, bytes, asObject, asData] : cases) {
        SCOPED_TRACE(name);
        // The bytes go into the database directly, because set() encodes a property list and could
        // not be made to write these.
        ASSERT_TRUE(stored_bytes::storeRawValue(storePath(), "key", bytes));
        const auto reader = UserDefaults::openForReading(suite);
        ASSERT_TRUE(reader);
        EXPECT_EQ(failureOf(reader->object("key")), asObject);
        EXPECT_EQ(failureOf(reader->data("key")), asData);
        // One bad value must not spoil the others in the same store.
        EXPECT_EQ(reader->object("other"), PropertyList("kept"));
    }
}

TEST_F(UserDefaultsTest, AValueLargerThanTheStoreKeepsIsRefusedAndTheOldOneKept) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store && store->set("key", "old"));
    // The limit applies to the encoded form: data of exactly this size is already too large once
    // at least 40 bytes of magic and trailer are added.
    EXPECT_EQ(failureOf(store->set("key", PropertyList::Data(UserDefaults::maximumValueSize, 1))), Failure::tooLarge);
    EXPECT_EQ(failureOf(store->set("key", std::string("\xFF"))), Failure::unwritableValue);
    EXPECT_EQ(store->object("key"), PropertyList("old"));
    // 64 bytes less leaves room for the encoding. With a four-byte length it adds 8 for the magic,
    // 6 for marker and length, 1 for the offset and 32 for the trailer, 47 in all.
    EXPECT_TRUE(store->set("key", PropertyList::Data(UserDefaults::maximumValueSize - 64, 1)));
}

TEST_F(UserDefaultsTest, ForeignOrDamagedFilesAreNeverOpenedNorChanged) {
    std::mt19937 random(7);
    std::vector<char> noise(4096);
    for (auto& byte : noise) byte = static_cast<char>(random());
    const std::string sqliteHeader = "SQLite format 3";
    std::vector<char> fakeHeader(sqliteHeader.begin(), sqliteHeader.end());
    // SQLite's file magic is 16 bytes, the 15 characters and a NUL. The string above ends before
    // its NUL, so it is added here, and the rest of the 4096 bytes is filler.
    fakeHeader.push_back('\0');
    fakeHeader.resize(4096, '\x5A');

    // The last row has no tables and differs from a new, empty database only by its
    // application_id, so the mark has to be checked before a table is made.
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
    for (const auto& [name, bytes, sql] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(home / "app-groups");
        if (sql != nullptr) {
            std::filesystem::create_directories(storePath().parent_path());
            runSQL(storePath(), sql);
        } else {
            // app-groups was just deleted, so this relies on writeFile making the folders above
            // the file.
            writeFile(storePath(), bytes);
        }
        const auto before = contents(storePath());
        EXPECT_FALSE(UserDefaults::open(suite));
        // Refusing to open is not enough: the database file must be the same byte for byte, so no
        // table, mark or change of journal mode may reach it first.
        EXPECT_EQ(contents(storePath()), before);
    }
}

TEST_F(UserDefaultsTest, AStoreThatCannotBeMadeFailsSilently) {
    // Each row blocks a different level of the path, so making the folders or opening the database
    // fails at a different step.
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
    // A path below a plain file can never be made into a folder, so here the data folder itself is
    // what fails.
    writeFile(home / "plain-file", {'x'});
    ::setenv("XDG_DATA_HOME", (home / "plain-file" / "below").c_str(), 1);
    EXPECT_FALSE(UserDefaults::open(suite));
}

TEST_F(UserDefaultsTest, AnUnwritableDataFolderFailsSilently) {
    asUnprivilegedUser(home, [&] {
        // Read permission stays so that is_empty can still list the folder; only write is taken
        // away.
        std::filesystem::permissions(home, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(UserDefaults::open(suite));
        EXPECT_TRUE(std::filesystem::is_empty(home));
    });
}

TEST_F(UserDefaultsTest, AnUnsetDataHomeFallsBackToTheHomeFolder) {
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because the setenv that follows may invalidate the pointer getenv returned.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    // Unset, empty and relative all count as not given; the XDG rules accept absolute paths only.
    // The cast gives the null entry the type of the literals, without which the list has no common
    // type.
    for (const char* dataHome : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        SCOPED_TRACE(dataHome ? dataHome : "(unset)");
        if (dataHome)
            ::setenv("XDG_DATA_HOME", dataHome, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(UserDefaults::pathForSuite(suite), home / ".local" / "share" / "app-groups" / suite / "defaults.sqlite");
    }
    ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

// take() combines reading and removing: the first call returns the whole record, and from then on
// the key is as absent as one never written. Other keys are left alone.
TEST_F(UserDefaultsTest, TakeReadsAndRemovesOnce) {
    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    const PropertyList record = PropertyList::Dictionary{{"action", "talk"}, {"from", "control"}, {"at", 1.7e9 + 0.25}};
    ASSERT_TRUE(store->set("nesk.launch.pending", record));
    ASSERT_TRUE(store->set("other", "kept"));
    EXPECT_EQ(store->take("nesk.launch.pending"), record);
    EXPECT_FALSE(store->take("nesk.launch.pending"));
    EXPECT_FALSE(store->object("nesk.launch.pending"));
    EXPECT_EQ(store->object("other"), PropertyList("kept"));
    EXPECT_FALSE(store->take("never.written"));
}
