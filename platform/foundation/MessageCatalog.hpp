#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace foundation {

// A compiled message catalog (a GNU .mo file): the translations of one string table into one language.
// Either byte order is read. A catalog that is truncated, points outside itself or leaves a string
// unterminated is refused whole, never read in part.
class MessageCatalog {
public:
    // The catalog in the file at path; nothing when the file is missing, unreadable, larger than
    // maximumBytes or not a well-formed catalog.
    static std::optional<MessageCatalog> read(const std::filesystem::path& path);
    // The catalog in bytes, as read() checks it.
    static std::optional<MessageCatalog> parse(std::string bytes);

    // The translation of key, if the catalog has one. An entry with plural forms is found by its
    // singular text and gives its first form; the empty key (the catalog's header) is never found.
    std::optional<std::string_view> find(std::string_view key) const;

    static constexpr std::size_t maximumBytes = 16u << 20;

private:
    MessageCatalog() = default;

    std::unique_ptr<const std::string> bytes_;  // on the heap, so that moving the catalog keeps the views
    std::unordered_map<std::string_view, std::string_view> translations_;  // into bytes_
};

}  // namespace foundation
