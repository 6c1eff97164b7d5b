#pragma once

#include "PropertyList.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3;

namespace foundation {

// The key-value store of an application group, opened by its suite name: a persistent dictionary from
// text keys to property-list values, shared by every process of the group.
//
// A suite's store is one SQLite database, $XDG_DATA_HOME/app-groups/<suite>/defaults.sqlite (folders made
// 0700, file 0600); XDG_DATA_HOME defaults to ~/.local/share, and setting it moves every store (tests point
// it at a temporary folder). The database is in write-ahead-log mode, so readers never wait for a writer,
// writers wait up to a few seconds for each other, and a writer killed mid-write leaves the old value or
// the new one. Each value is kept as a binary property list in one table, key -> value. A file at that
// path that is not one of these stores is left untouched and the store does not open.
//
// An open store holds its database connection until it is destroyed: open one for each use and let it go
// at the end of that use.
class UserDefaults {
public:
    // Fails, without a message, for a suite name that is not a plain reverse-DNS identifier, or when the
    // folder or the database cannot be made or read (a damaged or foreign file is never overwritten).
    static std::optional<UserDefaults> open(std::string_view suiteName);

    // Where the store of a suite lives, or nothing for a bad suite name. Makes nothing.
    static std::optional<std::filesystem::path> pathForSuite(std::string_view suiteName);
    static bool isValidSuiteName(std::string_view suiteName);

    // The byte blob under key; nothing when the key is missing or holds another kind of value.
    std::optional<PropertyList::Data> data(std::string_view key) const;
    // Any value under key; nothing when missing or unreadable.
    std::optional<PropertyList> object(std::string_view key) const;
    // Replaces the value under key. False when the write did not happen.
    bool set(std::string_view key, const PropertyList& value);
    // Removes key. False when the removal did not happen; removing a missing key succeeds.
    bool remove(std::string_view key);
    // Reads and removes the value under key in one transaction: of several processes taking the same key
    // at once, exactly one gets the value. Nothing when the key is missing, or when the value could not be
    // read or removed (it then stays in the store).
    std::optional<PropertyList> take(std::string_view key);

    const std::filesystem::path& path() const { return path_; }

    UserDefaults(UserDefaults&&) noexcept;
    UserDefaults& operator=(UserDefaults&&) noexcept;
    ~UserDefaults();

private:
    UserDefaults(sqlite3* db, std::filesystem::path path);
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace foundation
