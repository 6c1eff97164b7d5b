#pragma once

#include "foundation/Handle.hpp"
#include "foundation/Result.hpp"

#include "PropertyList.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace foundation {

// The key-value store of an application group, opened by its suite name: a persistent dictionary from
// text keys to property-list values, shared by every process of the group. How it is kept on disk, and
// why, is in platform/foundation/README.md.
//
// A suite's store is one SQLite database, $XDG_DATA_HOME/app-groups/<suite>/defaults.sqlite (folders made
// 0700, file 0600) in write-ahead-log mode, with its -wal and -shm files beside it, which stay;
// XDG_DATA_HOME defaults to ~/.local/share, a relative one is ignored. Readers open it read-only and make
// nothing (but the -wal and -shm files of a store that lacks them, in a writable folder); writers make it
// when missing. Neither follows a symbolic link below the
// data folder, and a file at that path that is not one of these stores is left untouched.
//
// An open store holds its database connection until it is destroyed: open one for each use and let it go
// at the end of that use.
class UserDefaults {
public:
    // Why an operation did not happen.
    enum class Failure {
        none,
        badSuiteName,      // not a plain reverse-DNS identifier
        noDataFolder,      // neither XDG_DATA_HOME nor HOME is an absolute path
        missing,           // reading: no store has been made for the suite
        symbolicLink,      // a symbolic link stands where the store or its folders belong
        notAFolder,        // something other than a folder stands where a folder of the store belongs
        notAStore,         // the file is not one of these stores (another program's database, any other file)
        damaged,           // the file is one of these stores, but damaged
        permissionDenied,  // the file or a folder may not be read (or, for a writer, made)
        readOnly,          // writing: the store's file may only be read (or, with its -wal or -shm missing, its folder)
        busy,              // another process held the store longer than the busy timeout
        needsRecovery,     // reading a store of an earlier version, which kept a rollback journal: a writer was
                           // stopped mid-write; the next writer puts the store right
        missingLogFiles,   // reading: the store's -wal and -shm files are missing (a store of an earlier version)
                           // and its folder may only be read; the next writer makes them
        noValue,           // nothing is stored under the key
        wrongKind,         // the value under the key is not of the kind asked for
        unreadableValue,   // the stored value is malformed, or expands past what a reader accepts
        unwritableValue,   // the value has no binary property-list form
        tooLarge,          // the value's stored form is larger than maximumValueSize
        diskFull,
        ioError,           // any other error of the file system or the database
    };

    // The largest value the store keeps, in its binary property-list form.
    static constexpr std::size_t maximumValueSize = 4 * 1024 * 1024;
    // How long an operation waits for another process that holds the store.
    static constexpr int busyTimeoutMilliseconds = 5000;

    // Opens the store for reading and writing, making its folders and file when they are missing. Fails,
    // with the kind of failure, for a bad suite name, or when the store cannot be made or read (a damaged
    // or foreign file is never overwritten).
    static Result<UserDefaults, Failure> open(std::string_view suiteName);
    // Opens the store for reading only: makes, deletes and changes no file on disk but the store's -shm
    // file (where readers mark what they read), reads a store in a read-only folder or file, and fails
    // with Failure::missing when no store has been made.
    static Result<UserDefaults, Failure> openForReading(std::string_view suiteName);

    // Where the store of a suite lives, or nothing for a bad suite name or no data folder. Makes nothing.
    static std::optional<std::filesystem::path> pathForSuite(std::string_view suiteName);
    static bool isValidSuiteName(std::string_view suiteName);

    // The byte blob under key; Failure::noValue when the key is missing, Failure::wrongKind when it holds
    // another kind of value (which is told from the stored form without converting it).
    Result<PropertyList::Data, Failure> data(std::string_view key) const;
    // Any value under key; Failure::noValue when missing, Failure::unreadableValue when unreadable.
    Result<PropertyList, Failure> object(std::string_view key) const;
    // Replaces the value under key, or leaves it as it was.
    Result<void, Failure> set(std::string_view key, const PropertyList& value);
    // Removes key, or leaves it as it was; removing a missing key succeeds.
    Result<void, Failure> remove(std::string_view key);
    // Reads and removes the value under key in one transaction: of several processes taking the same key
    // at once, exactly one gets the value. Nothing when the key is missing, or when the value could not be
    // read or removed (it then stays in the store).
    std::optional<PropertyList> take(std::string_view key);

    // The store's path as pathForSuite gives it.
    const std::filesystem::path& path() const { return path_; }

    UserDefaults(UserDefaults&&) noexcept;
    UserDefaults& operator=(UserDefaults&&) noexcept;
    ~UserDefaults();

private:
    // SQLite's release functions, declared here so that this header needs no SQLite.
    static void closeConnection(sqlite3* db);
    static void finalizeStatement(sqlite3_stmt* statement);
    using Connection = Handle<sqlite3, closeConnection>;
    using Statement = Handle<sqlite3_stmt, finalizeStatement>;

    UserDefaults(Connection db, Statement lookup, std::filesystem::path path);
    static Result<Connection, Failure> connect(const std::filesystem::path& file, int mode,
                                               const std::filesystem::path& root, std::string_view suiteName);
    // The stored bytes under key, handed to use while the lookup statement holds them.
    Failure writeFailure(int sqliteCode) const;
    template <class Use>
    auto withStoredBytes(std::string_view key, Use use) const -> decltype(use(std::span<const std::uint8_t>{}));

    Connection db_;       // declared first, so that it is closed last
    Statement lookup_;    // the one statement of the read path
    std::filesystem::path path_;
    bool foreign_ = false;  // a table like ours in a database not marked as a store: nothing is read from it
};

}  // namespace foundation
