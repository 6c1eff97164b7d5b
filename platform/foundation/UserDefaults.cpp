#include "foundation/UserDefaults.hpp"

#include "foundation/FileDescriptor.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

void UserDefaults::closeConnection(sqlite3* db) { sqlite3_close_v2(db); }
void UserDefaults::finalizeStatement(sqlite3_stmt* statement) { sqlite3_finalize(statement); }

namespace {

using Failure = UserDefaults::Failure;

constexpr std::size_t maximumSuiteNameLength = 255;
// Marks a database as a key-value store of this platform ("KVST"), so that a foreign SQLite file that
// happens to sit at a store's path is never taken for one.
constexpr int applicationID = 0x4B565354;
constexpr const char* createTable = "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID";
// The read path's one statement: the store's mark and the value, in one step. It always yields one row.
constexpr const char* lookupSQL = "SELECT value FROM defaults WHERE key = ?1";
constexpr const char* storeFileName = "defaults.sqlite";

// A statement prepared on db, and SQLite's answer to preparing it.
class StatementHandle {
public:
    StatementHandle(sqlite3* db, const char* sql) {
        sqlite3_stmt* prepared = nullptr;
        code_ = sqlite3_prepare_v2(db, sql, -1, &prepared, nullptr);
        handle_.reset(prepared);
    }
    sqlite3_stmt* get() const { return handle_.get(); }
    int code() const { return code_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    Handle<sqlite3_stmt, sqlite3_finalize> handle_;
    int code_ = SQLITE_OK;
};

int execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Waits for another connection's lock by trying again every millisecond, up to the busy timeout. SQLite's
// own timeout sleeps ever longer, up to 100 ms, so that under steady writing a waiting process keeps
// missing the short moments between commits.
int waitWhileBusy(void*, int attempts) {
    constexpr int pauseMicroseconds = 1000;
    if (attempts >= UserDefaults::busyTimeoutMilliseconds * 1000 / pauseMicroseconds) return 0;
    ::usleep(pauseMicroseconds);
    return 1;
}

// What an SQLite result code says went wrong, for the codes that say it plainly.
Failure failureOf(int code) {
    switch (code) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return Failure::none;
    case SQLITE_READONLY_ROLLBACK:
        return Failure::needsRecovery;
    case SQLITE_CANTOPEN_SYMLINK:
        return Failure::symbolicLink;
    case SQLITE_TOOBIG:
        return Failure::tooLarge;
    default:
        break;
    }
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::busy;
    case SQLITE_READONLY:
        return Failure::readOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Failure::permissionDenied;
    case SQLITE_NOTADB:
    case SQLITE_ERROR:  // no such table or column: a database of another program
        return Failure::notAStore;
    case SQLITE_CORRUPT:
        return Failure::damaged;
    case SQLITE_FULL:
        return Failure::diskFull;
    default:
        return Failure::ioError;
    }
}

// The data folder named by the XDG base directories: a relative or empty XDG_DATA_HOME is ignored.
std::optional<std::filesystem::path> dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share";
    return std::nullopt;
}

// The data folder with every symbolic link in it resolved (a person may link it anywhere), so that the
// store is then opened refusing any link below it.
Result<std::filesystem::path, Failure> resolved(const std::filesystem::path& folder) {
    char buffer[PATH_MAX];
    if (::realpath(folder.c_str(), buffer) != nullptr) return std::filesystem::path(buffer);
    return errno == ENOENT   ? Failure::missing
           : errno == EACCES  ? Failure::permissionDenied
           : errno == ENOTDIR ? Failure::notAFolder
                              : Failure::ioError;
}

// Why path cannot be used as a folder of the store (links are not followed), or none when it is one.
Failure folderProblem(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Failure::missing : errno == EACCES ? Failure::permissionDenied : Failure::ioError;
    if (S_ISLNK(info.st_mode)) return Failure::symbolicLink;
    if (!S_ISDIR(info.st_mode)) return Failure::notAFolder;
    return Failure::none;
}

// Why the store file below root cannot be opened, found by looking at each part of its path; none when
// nothing is plainly wrong.
Failure pathProblem(const std::filesystem::path& root, std::string_view suite) {
    const auto groups = root / "app-groups";
    const auto folder = groups / std::string(suite);
    for (const auto& path : {groups, folder})
        if (const Failure problem = folderProblem(path); problem != Failure::none) return problem;
    struct stat info {};
    const auto file = folder / storeFileName;
    if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT ? Failure::missing : Failure::permissionDenied;
    if (S_ISLNK(info.st_mode)) return Failure::symbolicLink;
    if (!S_ISREG(info.st_mode)) return Failure::notAStore;
    if (::access(file.c_str(), R_OK) != 0) return Failure::permissionDenied;
    return Failure::none;
}

// Why the store's -wal and -shm files cannot be used: a symbolic link at either (SQLite opens neither
// through one, and says only that it cannot open it), or, for a reader, either missing in a folder where
// it may not make them; none otherwise.
Failure logFilesProblem(const std::filesystem::path& file) {
    bool missing = false;
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat info {};
        const std::string path = file.string() + suffix;
        if (::lstat(path.c_str(), &info) != 0) {
            missing = missing || errno == ENOENT;
            continue;
        }
        if (S_ISLNK(info.st_mode)) return Failure::symbolicLink;
    }
    if (missing && ::access(file.parent_path().c_str(), W_OK) != 0) return Failure::missingLogFiles;
    return Failure::none;
}

// A writer's failure at the store file. A -wal or -shm file (or a rollback journal) that cannot be opened
// or made beside the database means a link in its place or a read-only folder.
Failure writeFailureAt(const std::filesystem::path& file, int code) {
    if ((code & 0xFF) == SQLITE_CANTOPEN) {
        if (logFilesProblem(file) == Failure::symbolicLink) return Failure::symbolicLink;
        if (::access(file.parent_path().c_str(), W_OK) != 0) return Failure::readOnly;
    }
    return failureOf(code);
}

// Makes each missing folder of path with mode 0700 (links to folders are followed: this is the data folder
// a person chose); none when path ends up a folder.
Failure makeDataFolder(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        struct stat info {};
        if (::stat(partial.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return Failure::notAFolder;
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return errno == EACCES ? Failure::permissionDenied : errno == EROFS ? Failure::readOnly : Failure::ioError;
        if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Failure::notAFolder;
    }
    return Failure::none;
}

// Makes a folder of the store with mode 0700 when it is missing; an existing one must be a real folder.
Failure makeStoreFolder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return errno == EACCES ? Failure::permissionDenied : errno == EROFS ? Failure::readOnly : Failure::ioError;
    return folderProblem(path);
}

// Makes the database file with mode 0600 when it is missing; an existing file is left as it is.
Failure makeFile(const std::filesystem::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() >= 0) return ::fchmod(file.get(), 0600) == 0 ? Failure::none : Failure::ioError;
    if (errno == EEXIST) return Failure::none;
    return errno == EACCES ? Failure::permissionDenied : errno == EROFS ? Failure::readOnly : Failure::ioError;
}

// Gives the store's -wal and -shm files, when they are there, the database's mode 0600 again. SQLite
// gives an empty log file the database file's mode whenever it opens it: after the database was read-only
// for a while the kept -wal file would stay read-only, and refuse every write, once it is writable again.
void restoreLogFileModes(const std::filesystem::path& file) {
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string path = file.string() + suffix;
        const FileDescriptor log(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (log.get() >= 0 && ::fstat(log.get(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) != 0600)
            ::fchmod(log.get(), 0600);
    }
}

// The schema entries of the database: nothing for a fresh file, exactly our table for one of our stores.
enum class Schema { empty, ours, foreign };

std::optional<Schema> readSchema(sqlite3* db, int& code) {
    StatementHandle mark(db, "PRAGMA application_id");
    if (!mark || (code = sqlite3_step(mark.get())) != SQLITE_ROW) {
        code = mark ? code : mark.code();
        return std::nullopt;
    }
    const int id = sqlite3_column_int(mark.get(), 0);
    StatementHandle query(db, "SELECT type, name, sql FROM sqlite_schema");
    if (!query) {
        code = query.code();
        return std::nullopt;
    }
    int entries = 0;
    bool tableMatches = false;
    for (;;) {
        code = sqlite3_step(query.get());
        if (code == SQLITE_DONE) break;
        if (code != SQLITE_ROW) return std::nullopt;
        ++entries;
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 2));
        tableMatches = sql != nullptr && std::string_view(sql) == createTable;
    }
    code = SQLITE_OK;
    if (entries == 0 && id == 0) return Schema::empty;
    if (entries == 1 && tableMatches && id == applicationID) return Schema::ours;
    return Schema::foreign;
}

// The schema, read in one transaction, so that a store another process is setting up at this moment is
// seen either before or after, never half made.
std::optional<Schema> readSchemaAtOnce(sqlite3* db, int& code) {
    if ((code = execute(db, "BEGIN")) != SQLITE_OK) return std::nullopt;
    const auto schema = readSchema(db, code);
    execute(db, "COMMIT");
    return schema;
}

// Turns a fresh database into a store; another process may be doing the same at the same moment.
int initialize(sqlite3* db) {
    int code = execute(db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return code;
    const auto schema = readSchema(db, code);
    if (schema == Schema::empty) {
        const std::string setID = "PRAGMA application_id=" + std::to_string(applicationID);
        if ((code = execute(db, createTable)) == SQLITE_OK) code = execute(db, setID.c_str());
    } else if (schema == Schema::foreign) {
        code = SQLITE_NOTADB;
    }
    if (code == SQLITE_OK && (code = execute(db, "COMMIT")) == SQLITE_OK) return SQLITE_OK;
    execute(db, "ROLLBACK");
    return code;
}

// The largest size a write-ahead log keeps once its changes are in the database: a log grown by a large
// value is cut back to this after the next write.
constexpr int journalSizeLimitBytes = 1024 * 1024;

// Puts a writer's connection in write-ahead-log mode with files that stay: the -wal and -shm files beside
// the database are kept when the last connection closes (the log emptied), so that readers, which make
// and delete nothing, always find them. Stores of earlier versions kept a rollback journal; the first
// writer turns one into a log (waiting, like any write, while another connection reads it). Should that
// fail, the store goes on working with its journal and the next writer tries again.
void keepWriteAheadLog(sqlite3* db) {
    execute(db, "PRAGMA journal_mode=WAL");
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(journalSizeLimitBytes);
    execute(db, limit.c_str());
    // In a write-ahead log a killed process never damages the database nor loses a committed value,
    // whatever this says; NORMAL spares the sync of every commit (the log is synced at each checkpoint),
    // and leaves a power cut able to undo only the last commits, never to damage the file.
    execute(db, "PRAGMA synchronous=NORMAL");
}

}  // namespace

bool UserDefaults::isValidSuiteName(std::string_view suiteName) {
    if (suiteName.empty() || suiteName.size() > maximumSuiteNameLength) return false;
    if (suiteName.front() == '.' || suiteName.find("..") != std::string_view::npos) return false;
    for (const char c : suiteName) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

std::optional<std::filesystem::path> UserDefaults::pathForSuite(std::string_view suiteName) {
    if (!isValidSuiteName(suiteName)) return std::nullopt;
    const auto root = dataHome();
    if (!root) return std::nullopt;
    return *root / "app-groups" / std::string(suiteName) / storeFileName;
}

// Opens the store file with mode (read-only or read-write), never through a symbolic link, and waits
// while another process holds it; the cause when it cannot be opened.
Result<UserDefaults::Connection, UserDefaults::Failure> UserDefaults::connect(const std::filesystem::path& file, int mode,
                                                                              const std::filesystem::path& root,
                                                                              std::string_view suiteName) {
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &handle, mode | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE, nullptr);
    Connection db(handle);
    if (opened != SQLITE_OK) {
        const Failure problem = pathProblem(root, suiteName);
        return problem != Failure::none ? problem : failureOf(opened);
    }
    sqlite3_busy_handler(db.get(), waitWhileBusy, nullptr);
    return db;
}

Result<UserDefaults, UserDefaults::Failure> UserDefaults::openForReading(std::string_view suiteName) {
    const auto path = pathForSuite(suiteName);
    if (!path) return isValidSuiteName(suiteName) ? Failure::noDataFolder : Failure::badSuiteName;
    const auto root = resolved(path->parent_path().parent_path().parent_path());
    if (!root) return root.failure();
    const auto file = *root / "app-groups" / std::string(suiteName) / storeFileName;

    // No link is followed below the data folder: SQLite refuses a link anywhere in the path it is given,
    // and opens the -wal and -shm files (or a journal) without following one either.
    auto connected = connect(file, SQLITE_OPEN_READONLY, *root, suiteName);
    if (!connected) return connected.failure();
    Connection db = std::move(*connected);

    sqlite3_stmt* lookup = nullptr;
    const int prepared = sqlite3_prepare_v2(db.get(), lookupSQL, -1, &lookup, nullptr);
    if (prepared == SQLITE_OK) {
        Statement statement(lookup);
        // A table like ours in another program's database: its reads say so. A store's mark is set with its
        // table, in the same transaction, and never changes; it is read once, by a statement far cheaper
        // to prepare than a lookup that reads it each time.
        StatementHandle mark(db.get(), "PRAGMA application_id");
        int code = mark ? sqlite3_step(mark.get()) : mark.code();
        if (code != SQLITE_ROW) return failureOf(code);
        UserDefaults store(std::move(db), std::move(statement), *path);
        store.foreign_ = sqlite3_column_int(mark.get(), 0) != applicationID;
        return store;
    }

    // Not plainly a store: a fresh file that a writer is setting up at this moment holds nothing yet.
    if ((prepared & 0xFF) == SQLITE_ERROR) {
        int code = SQLITE_OK;
        const auto schema = readSchemaAtOnce(db.get(), code);
        if (schema == Schema::empty) return UserDefaults(std::move(db), Statement(), *path);
        return schema ? Failure::notAStore : failureOf(code);
    }
    // A store whose -wal and -shm files are missing in a read-only folder: SQLite says READONLY_DIRECTORY
    // when both are, CANTOPEN when one is.
    Failure problem = Failure::none;
    if ((prepared & 0xFF) == SQLITE_CANTOPEN || (prepared & 0xFF) == SQLITE_IOERR || (prepared & 0xFF) == SQLITE_READONLY) {
        problem = pathProblem(*root, suiteName);
        if (problem == Failure::none) problem = logFilesProblem(file);
    }
    return problem != Failure::none ? problem : failureOf(prepared);
}

Result<UserDefaults, UserDefaults::Failure> UserDefaults::open(std::string_view suiteName) {
    const auto path = pathForSuite(suiteName);
    if (!path) return isValidSuiteName(suiteName) ? Failure::noDataFolder : Failure::badSuiteName;
    const auto dataFolder = path->parent_path().parent_path().parent_path();
    if (const Failure problem = makeDataFolder(dataFolder); problem != Failure::none) return problem;
    const auto root = resolved(dataFolder);
    if (!root) return root.failure();
    const auto folder = *root / "app-groups" / std::string(suiteName);
    const auto file = folder / storeFileName;
    for (const Failure problem : {makeStoreFolder(folder.parent_path()), makeStoreFolder(folder), makeFile(file)}) {
        if (problem != Failure::none) return problem;
    }

    restoreLogFileModes(file);
    auto connected = connect(file, SQLITE_OPEN_READWRITE, *root, suiteName);
    if (!connected) return connected.failure();
    Connection db = std::move(*connected);
    // Set first, so that no way out of this connection deletes the -wal and -shm files.
    int persist = 1;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // Look before changing anything: a damaged or foreign file fails here and stays as it was.
    int code = SQLITE_OK;
    const auto schema = readSchemaAtOnce(db.get(), code);
    if (!schema || *schema == Schema::foreign) return schema ? Failure::notAStore : writeFailureAt(file, code);
    if (*schema == Schema::empty && (code = initialize(db.get())) != SQLITE_OK) return failureOf(code);
    keepWriteAheadLog(db.get());

    sqlite3_stmt* lookup = nullptr;
    if ((code = sqlite3_prepare_v2(db.get(), lookupSQL, -1, &lookup, nullptr)) != SQLITE_OK) return failureOf(code);
    return UserDefaults(std::move(db), Statement(lookup), *path);
}

UserDefaults::UserDefaults(Connection db, Statement lookup, std::filesystem::path path)
    : db_(std::move(db)), lookup_(std::move(lookup)), path_(std::move(path)) {}

UserDefaults::UserDefaults(UserDefaults&&) noexcept = default;
UserDefaults& UserDefaults::operator=(UserDefaults&&) noexcept = default;
UserDefaults::~UserDefaults() = default;

template <class Use>
auto UserDefaults::withStoredBytes(std::string_view key, Use use) const -> decltype(use(std::span<const std::uint8_t>{})) {
    if (!db_ || key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return Failure::noValue;
    if (!lookup_) return Failure::noValue;  // a fresh store that holds nothing yet
    if (foreign_) return Failure::notAStore;
    sqlite3_stmt* lookup = lookup_.get();
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset() {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{lookup};
    int code = sqlite3_bind_text(lookup, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (code == SQLITE_OK) code = sqlite3_step(lookup);
    if (code == SQLITE_DONE || (code == SQLITE_ROW && sqlite3_column_type(lookup, 0) == SQLITE_NULL)) return Failure::noValue;
    if (code != SQLITE_ROW) return failureOf(code);
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(lookup, 0));
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(lookup, 0));
    return use(std::span<const std::uint8_t>(bytes == nullptr ? nullptr : bytes, bytes == nullptr ? 0 : length));
}

Result<PropertyList, UserDefaults::Failure> UserDefaults::object(std::string_view key) const {
    return withStoredBytes(key, [](std::span<const std::uint8_t> bytes) -> Result<PropertyList, Failure> {
        auto value = decodeBinaryPropertyList(bytes);
        if (!value) return Failure::unreadableValue;
        return std::move(*value);
    });
}

Result<PropertyList::Data, UserDefaults::Failure> UserDefaults::data(std::string_view key) const {
    return withStoredBytes(key, [](std::span<const std::uint8_t> bytes) -> Result<PropertyList::Data, Failure> {
        auto blob = decodeBinaryPropertyListData(bytes);
        if (!blob) return blob.failure() == NotData::otherKind ? Failure::wrongKind : Failure::unreadableValue;
        return std::move(*blob);
    });
}

UserDefaults::Failure UserDefaults::writeFailure(int code) const { return writeFailureAt(path_, code); }

Result<void, UserDefaults::Failure> UserDefaults::set(std::string_view key, const PropertyList& value) {
    if (!db_ || key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return Failure::ioError;
    if (!lookup_ || sqlite3_db_readonly(db_.get(), "main") != 0) return Failure::readOnly;
    const auto bytes = encodeBinaryPropertyList(value);
    if (!bytes) return Failure::unwritableValue;
    if (bytes->size() > maximumValueSize) return Failure::tooLarge;
    int code = execute(db_.get(), "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return writeFailure(code);
    {
        StatementHandle write(db_.get(),
                              "INSERT INTO defaults (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        code = write.code();
        if (code == SQLITE_OK) code = sqlite3_bind_text(write.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (code == SQLITE_OK) code = sqlite3_bind_blob(write.get(), 2, bytes->data(), static_cast<int>(bytes->size()), SQLITE_STATIC);
        if (code == SQLITE_OK && (code = sqlite3_step(write.get())) == SQLITE_DONE) code = SQLITE_OK;
    }
    if (code == SQLITE_OK && (code = execute(db_.get(), "COMMIT")) == SQLITE_OK) return {};
    execute(db_.get(), "ROLLBACK");
    return writeFailure(code);
}

Result<void, UserDefaults::Failure> UserDefaults::remove(std::string_view key) {
    if (!db_ || key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return Failure::ioError;
    if (!lookup_ || sqlite3_db_readonly(db_.get(), "main") != 0) return Failure::readOnly;
    int code = execute(db_.get(), "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return writeFailure(code);
    {
        StatementHandle erase(db_.get(), "DELETE FROM defaults WHERE key = ?1");
        code = erase.code();
        if (code == SQLITE_OK) code = sqlite3_bind_text(erase.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (code == SQLITE_OK && (code = sqlite3_step(erase.get())) == SQLITE_DONE) code = SQLITE_OK;
    }
    if (code == SQLITE_OK && (code = execute(db_.get(), "COMMIT")) == SQLITE_OK) return {};
    execute(db_.get(), "ROLLBACK");
    return writeFailure(code);
}

std::optional<PropertyList> UserDefaults::take(std::string_view key) {
    if (!db_ || !lookup_ || sqlite3_db_readonly(db_.get(), "main") != 0) return std::nullopt;
    if (key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    // The write lock is taken before reading, so no other taker can read the same value in between.
    if (execute(db_.get(), "BEGIN IMMEDIATE") != SQLITE_OK) return std::nullopt;
    auto value = object(key);
    int code = SQLITE_ERROR;
    if (value) {
        StatementHandle erase(db_.get(), "DELETE FROM defaults WHERE key = ?1");
        code = erase.code();
        if (code == SQLITE_OK) code = sqlite3_bind_text(erase.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (code == SQLITE_OK && (code = sqlite3_step(erase.get())) == SQLITE_DONE) code = SQLITE_OK;
    }
    if (code == SQLITE_OK && execute(db_.get(), "COMMIT") == SQLITE_OK) return std::move(*value);
    execute(db_.get(), "ROLLBACK");
    return std::nullopt;
}

}  // namespace foundation
