// Stored values written byte for byte, past the store's own encoder: binary property lists of the test's
// making and a way to put them under a key, as another program sharing the store could.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stored_bytes {

using Bytes = std::vector<std::uint8_t>;

inline void putBigEndian(Bytes& out, std::uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Ends a binary list whose objects start at the given offsets: the offset table and the trailer, with
// one-byte references and the top object 0.
inline void finish(Bytes& out, const std::vector<std::size_t>& offsets) {
    const int offsetWidth = out.size() < 256 ? 1 : out.size() < 65536 ? 2 : 4;
    const std::size_t table = out.size();
    for (const auto offset : offsets) putBigEndian(out, offset, offsetWidth);
    out.insert(out.end(), 6, 0);
    out.push_back(static_cast<std::uint8_t>(offsetWidth));
    out.push_back(1);
    putBigEndian(out, offsets.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, table, 8);
}

// Arrays `levels` deep where each array holds the same child twice, around a `true`: a couple of
// hundred bytes that a reader copying each reference would turn into 2^levels values.
inline Bytes expandingArrays(int levels = 30) {
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::size_t> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(out.size());
        out.push_back(0xA2);
        out.push_back(static_cast<std::uint8_t>(i + 1));
        out.push_back(static_cast<std::uint8_t>(i + 1));
    }
    offsets.push_back(out.size());
    out.push_back(0x09);  // true
    finish(out, offsets);
    return out;
}

// An array holding `count` (at most 255) references to one data object of `length` bytes (each 0x2A).
inline Bytes arrayOfSharedData(std::size_t count, std::size_t length) {
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::size_t> offsets{out.size()};
    if (count < 15) {
        out.push_back(static_cast<std::uint8_t>(0xA0 | count));
    } else {
        out.push_back(0xAF);
        out.push_back(0x10);
        out.push_back(static_cast<std::uint8_t>(count));
    }
    out.insert(out.end(), count, 1);
    offsets.push_back(out.size());
    if (length < 15) {
        out.push_back(static_cast<std::uint8_t>(0x40 | length));
    } else {
        out.push_back(0x4F);
        out.push_back(0x11);
        putBigEndian(out, length, 2);
    }
    out.insert(out.end(), length, 0x2A);
    finish(out, offsets);
    return out;
}

// Puts bytes under key in the store at path, as they are.
inline bool storeRawValue(const std::filesystem::path& path, std::string_view key, const Bytes& bytes) {
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
    // Like every writer of a store: the -wal and -shm files stay when it closes.
    int persist = 1;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_stmt* prepared = nullptr;
    if (code != SQLITE_OK ||
        sqlite3_prepare_v2(db.get(), "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &prepared, nullptr) != SQLITE_OK)
        return false;
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> write(prepared, sqlite3_finalize);
    return sqlite3_bind_text(write.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
           sqlite3_bind_blob(write.get(), 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
           sqlite3_step(write.get()) == SQLITE_DONE;
}

}  // namespace stored_bytes
