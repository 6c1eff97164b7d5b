#include "foundation/UserDefaults.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {
namespace {

constexpr std::size_t maximumSuiteNameLength = 255;
constexpr int busyTimeoutMilliseconds = 5000;
// Marks a database as a key-value store of this platform ("KVST"), so that a foreign SQLite file that
// happens to sit at a store's path is never taken for one.
constexpr int applicationID = 0x4B565354;
constexpr const char* createTable = "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID";

struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &handle, nullptr) != SQLITE_OK) handle = nullptr;
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return handle != nullptr; }
};

bool execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::optional<std::filesystem::path> dataHome() {
    // XDG base directories: a relative or empty XDG_DATA_HOME is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share";
    return std::nullopt;
}

// Makes each missing folder of path with mode 0700; true when path ends up a folder.
bool makeFolders(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        struct stat info {};
        if (::stat(partial.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return true;
}

// Makes the database file with mode 0600 when it is missing; an existing file is left as it is.
bool makeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool modeSet = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        return modeSet;
    }
    return errno == EEXIST;
}

std::optional<int> integerPragma(sqlite3* db, const char* sql) {
    Statement query(db, sql);
    if (!query || sqlite3_step(query.handle) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int(query.handle, 0);
}

// The schema entries of the database: nothing for a fresh file, exactly our table for one of our stores.
enum class Schema { empty, ours, foreign };

std::optional<Schema> readSchema(sqlite3* db) {
    const auto id = integerPragma(db, "PRAGMA application_id");
    if (!id) return std::nullopt;
    Statement query(db, "SELECT type, name, sql FROM sqlite_schema");
    if (!query) return std::nullopt;
    int entries = 0;
    bool tableMatches = false;
    for (;;) {
        const int step = sqlite3_step(query.handle);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) return std::nullopt;
        ++entries;
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(query.handle, 2));
        tableMatches = sql != nullptr && std::string_view(sql) == createTable;
    }
    if (entries == 0 && *id == 0) return Schema::empty;
    if (entries == 1 && tableMatches && *id == applicationID) return Schema::ours;
    return Schema::foreign;
}

// Turns a fresh database into a store; another process may be doing the same at the same moment.
bool initialize(sqlite3* db) {
    // The journal mode is fixed before any table exists; a concurrent opener may already have done it.
    execute(db, "PRAGMA journal_mode=WAL");
    if (!execute(db, "BEGIN IMMEDIATE")) return false;
    const auto schema = readSchema(db);
    bool done = false;
    if (schema == Schema::ours) {
        done = true;
    } else if (schema == Schema::empty) {
        const std::string setID = "PRAGMA application_id=" + std::to_string(applicationID);
        done = execute(db, createTable) && execute(db, setID.c_str());
    }
    if (done && execute(db, "COMMIT")) return true;
    execute(db, "ROLLBACK");
    return false;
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
    return *root / "app-groups" / std::string(suiteName) / "defaults.sqlite";
}

std::optional<UserDefaults> UserDefaults::open(std::string_view suiteName) {
    const auto path = pathForSuite(suiteName);
    if (!path || !makeFolders(path->parent_path()) || !makeFile(*path)) return std::nullopt;

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path->c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    UserDefaults store(db, *path);
    sqlite3_busy_timeout(db, busyTimeoutMilliseconds);
    // Look before changing anything: a damaged or foreign file fails here and stays as it was. The mark
    // and the tables are read in one transaction, so a store that another process is setting up at this
    // moment is seen either before or after, never half made.
    if (!execute(db, "BEGIN")) return std::nullopt;
    const auto schema = readSchema(db);
    execute(db, "COMMIT");
    if (!schema || *schema == Schema::foreign) return std::nullopt;
    if (*schema == Schema::empty && !initialize(db)) return std::nullopt;
    // With a write-ahead log, NORMAL keeps every committed write across a killed process and never
    // damages the database; only a power cut may lose the last commits. It spares a sync per write.
    execute(db, "PRAGMA synchronous=NORMAL");
    return store;
}

UserDefaults::UserDefaults(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}

UserDefaults::UserDefaults(UserDefaults&& other) noexcept : db_(other.db_), path_(std::move(other.path_)) {
    other.db_ = nullptr;
}

UserDefaults& UserDefaults::operator=(UserDefaults&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = other.db_;
        path_ = std::move(other.path_);
        other.db_ = nullptr;
    }
    return *this;
}

UserDefaults::~UserDefaults() { sqlite3_close_v2(db_); }

std::optional<PropertyList> UserDefaults::object(std::string_view key) const {
    if (db_ == nullptr) return std::nullopt;
    Statement query(db_, "SELECT value FROM defaults WHERE key = ?1");
    if (key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    if (!query || sqlite3_bind_text(query.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        return std::nullopt;
    if (sqlite3_step(query.handle) != SQLITE_ROW) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(query.handle, 0));
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(query.handle, 0));
    if (bytes == nullptr) return std::nullopt;
    return decodeBinaryPropertyList(std::span(bytes, length));
}

std::optional<PropertyList::Data> UserDefaults::data(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->is<PropertyList::Data>()) return std::nullopt;
    return std::get<PropertyList::Data>(std::move(value->value));
}

bool UserDefaults::set(std::string_view key, const PropertyList& value) {
    if (db_ == nullptr || key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    const auto bytes = encodeBinaryPropertyList(value);
    if (!bytes || bytes->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    if (!execute(db_, "BEGIN IMMEDIATE")) return false;
    bool done = false;
    {
        Statement write(db_, "INSERT INTO defaults (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        done = write && sqlite3_bind_text(write.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
               sqlite3_bind_blob(write.handle, 2, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT) == SQLITE_OK &&
               sqlite3_step(write.handle) == SQLITE_DONE;
    }
    if (done && execute(db_, "COMMIT")) return true;
    execute(db_, "ROLLBACK");
    return false;
}

bool UserDefaults::remove(std::string_view key) {
    if (db_ == nullptr || key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    if (!execute(db_, "BEGIN IMMEDIATE")) return false;
    bool done = false;
    {
        Statement erase(db_, "DELETE FROM defaults WHERE key = ?1");
        done = erase && sqlite3_bind_text(erase.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
               sqlite3_step(erase.handle) == SQLITE_DONE;
    }
    if (done && execute(db_, "COMMIT")) return true;
    execute(db_, "ROLLBACK");
    return false;
}

std::optional<PropertyList> UserDefaults::take(std::string_view key) {
    if (db_ == nullptr || key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    // The write lock is taken before reading, so no other taker can read the same value in between.
    if (!execute(db_, "BEGIN IMMEDIATE")) return std::nullopt;
    auto value = object(key);
    bool removed = false;
    if (value) {
        Statement erase(db_, "DELETE FROM defaults WHERE key = ?1");
        removed = erase && sqlite3_bind_text(erase.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
                  sqlite3_step(erase.handle) == SQLITE_DONE;
    }
    if (removed && execute(db_, "COMMIT")) return value;
    execute(db_, "ROLLBACK");
    return std::nullopt;
}

}  // namespace foundation
