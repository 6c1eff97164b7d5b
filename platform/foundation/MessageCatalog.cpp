/*
 * Checks a compiled catalog held in memory and indexes it from original to translated text. The
 * bytes go to the heap first, then the first word settles the byte order for all later reads, then
 * the two tables and each of their strings are checked against the size. The map holds views into
 * those bytes, so what find returns is valid only while the catalog lives.
 */
#include "foundation/MessageCatalog.hpp"

#include "foundation/RegularFile.hpp"

#include <cstdint>
#include <cstring>

namespace foundation {
namespace {

constexpr std::uint32_t magic = 0x950412de;
constexpr std::size_t headerBytes = 28;

// The caller must have checked that four bytes exist at offset; memcpy allows one that is not
// aligned.
std::uint32_t readWord(std::string_view bytes, std::size_t offset, bool swapped) {
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + offset, sizeof word);
    return swapped ? __builtin_bswap32(word) : word;
}

// The string a table entry describes, up to its first NUL; nothing when it lies outside the file or its
// terminating NUL is missing.
std::optional<std::string_view> entryString(std::string_view bytes, std::size_t entry, bool swapped) {
    const std::uint64_t length = readWord(bytes, entry, swapped);
    const std::uint64_t offset = readWord(bytes, entry + 4, swapped);
    // The sum of two 32-bit values cannot wrap in 64 bits. In 100 bytes, offset 90 with length 9
    // puts the NUL at 99, the last byte; length 10 is refused.
    if (offset + length >= bytes.size() || bytes[offset + length] != '\0') return std::nullopt;
    const char* text = bytes.data() + offset;
    return std::string_view(text, std::strlen(text));
}

}  // namespace

std::optional<MessageCatalog> MessageCatalog::read(const std::filesystem::path& path) {
    auto bytes = readRegularFile(path, maximumBytes);
    if (!bytes) return std::nullopt;
    return parse(std::move(*bytes));
}

std::optional<MessageCatalog> MessageCatalog::parse(std::string bytes) {
    // The header words below are read without further checks, so this must come first.
    if (bytes.size() < headerBytes || bytes.size() > maximumBytes) return std::nullopt;
    MessageCatalog catalog;
    catalog.bytes_ = std::make_unique<const std::string>(std::move(bytes));
    const std::string_view view(*catalog.bytes_);
    bool swapped = false;
    if (readWord(view, 0, false) != magic) {
        if (readWord(view, 0, true) != magic) return std::nullopt;
        swapped = true;
    }
    // Revisions 0 and 1 share the tables read here (1 only adds strings that depend on the system).
    if ((readWord(view, 4, swapped) >> 16) > 1) return std::nullopt;
    const std::uint64_t count = readWord(view, 8, swapped);
    const std::uint64_t originals = readWord(view, 12, swapped);
    const std::uint64_t translations = readWord(view, 16, swapped);
    // Also bounds count before the reserve: at 8 bytes an entry, 16 MiB hold at most 2097152.
    if (originals + count * 8 > view.size() || translations + count * 8 > view.size()) return std::nullopt;

    catalog.translations_.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto key = entryString(view, originals + i * 8, swapped);
        const auto translation = entryString(view, translations + i * 8, swapped);
        if (!key || !translation) return std::nullopt;
        // When a key occurs twice, emplace keeps the first translation.
        if (!key->empty()) catalog.translations_.emplace(*key, *translation);  // never the header
    }
    return catalog;
}

std::optional<std::string_view> MessageCatalog::find(std::string_view key) const {
    const auto it = translations_.find(key);
    if (it == translations_.end()) return std::nullopt;
    return it->second;
}

}  // namespace foundation
