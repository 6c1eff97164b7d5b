#pragma once

#include "foundation/Date.hpp"
#include "foundation/UUID.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nesk {

// The summary of the main application's Now list that the widgets show. The main application writes it
// as JSON under "nesk.widget.now" in the shared store; the extension only reads it.
struct NowSnapshot {
    struct Row {
        // What sort of annotation a row carries. Its raw value (the wire text) is what is stored.
        enum class Kind { overdue, time, place, person, none };

        foundation::UUID id;
        std::string title;
        std::optional<std::string> meta;  // a date, a time of day, a place or a person, following kind
        Kind kind = Kind::none;

        // Texts compare by canonical equivalence.
        friend bool operator==(const Row&, const Row&);
    };
    using Kind = Row::Kind;

    foundation::Date date;  // when the writer made the snapshot
    std::int64_t count = 0;  // items in the Now list, as written; not tied to rows.size()
    std::vector<Row> rows;
    std::optional<std::string> next;  // one line about what comes after the rows

    // The snapshot in the shared store now, or nothing when the store cannot be opened, holds no blob
    // under "nesk.widget.now", or the blob does not decode. Never writes and never reports.
    static std::optional<NowSnapshot> load();

    // Decodes the JSON form, all or nothing (rules beside the decoder).
    static std::optional<NowSnapshot> decodeJSON(std::span<const std::uint8_t> json);
    static std::optional<NowSnapshot> decodeJSON(std::string_view json);

    // The JSON form, for writers: keys date, count, rows (id, title, meta, kind), next; meta and next
    // left out when absent. decodeJSON(encodeJSON()) gives back an equal snapshot.
    std::string encodeJSON() const;

    // Date and count exactly, rows pairwise in order, texts by canonical equivalence.
    friend bool operator==(const NowSnapshot&, const NowSnapshot&);
};

// The wire text of a kind.
std::string_view rawValue(NowSnapshot::Kind kind);
// The kind whose wire text is exactly text (case-sensitive, no trimming), or nothing.
std::optional<NowSnapshot::Kind> kindFromRawValue(std::string_view text);

}  // namespace nesk

// Kinds hash as their raw text.
template <>
struct std::hash<nesk::NowSnapshot::Kind> {
    std::size_t operator()(nesk::NowSnapshot::Kind kind) const noexcept {
        return std::hash<std::string_view>{}(nesk::rawValue(kind));
    }
};
