/*
 * Holds the wire texts of the row kinds and the equality of snapshots and rows, in which
 * differently composed but equivalent texts count as equal.
 */
#include "snapshot/NowSnapshot.hpp"

#include "snapshot/CanonicalText.hpp"

#include <array>
#include <utility>

namespace nesk {
namespace {

using Kind = NowSnapshot::Kind;

// Both lookups below search this table, so a new kind needs an entry here, or it gets an empty
// text that cannot be read back.
constexpr std::array<std::pair<Kind, std::string_view>, 5> kindTexts{{
    {Kind::overdue, "overdue"},
    {Kind::time, "time"},
    {Kind::place, "place"},
    {Kind::person, "person"},
    {Kind::none, "none"},
}};

}  // namespace

std::string_view rawValue(Kind kind) {
    for (const auto& [k, text] : kindTexts) {
        if (k == kind) return text;
    }
    return {};
}

std::optional<Kind> kindFromRawValue(std::string_view text) {
    for (const auto& [kind, raw] : kindTexts) {
        if (raw == text) return kind;
    }
    return std::nullopt;
}

bool operator==(const NowSnapshot::Row& a, const NowSnapshot::Row& b) {
    return a.id == b.id && a.kind == b.kind && canonicallyEqual(a.title, b.title) && bothAbsentOrCanonicallyEqual(a.meta, b.meta);
}

// Comparing rows checks their number first, then uses the row equality above for each pair.
bool operator==(const NowSnapshot& a, const NowSnapshot& b) {
    return a.date == b.date && a.count == b.count && a.rows == b.rows && bothAbsentOrCanonicallyEqual(a.next, b.next);
}

}  // namespace nesk
