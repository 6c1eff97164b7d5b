/*
 * Checks what makes two NowSnapshot values equal: texts match under Unicode canonical equivalence,
 * while a change to a field of the snapshot or of a row makes them differ. The tests alter fresh
 * copies from reference() and compare them, so no state passes from one case to the next. Texts
 * that are not valid UTF-8 are covered too.
 */
#include "snapshot/NowSnapshot.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using nesk::NowSnapshot;
using Kind = NowSnapshot::Kind;

const std::string precomposed = "Caf\xC3\xA9";   // "Café" with U+00E9
const std::string decomposed = "Cafe\xCC\x81";   // "Café" with e + U+0301

NowSnapshot reference() {
    // The ids are fixed because callers compare the results of separate calls; random ids would
    // make those unequal.
    const auto a = *foundation::UUID::parse("0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B");
    const auto b = *foundation::UUID::parse("7D444840-9DC0-11D1-B245-5FFDCE74FAD2");
    return {foundation::Date{740000000.5}, 2,
            {{a, "Meet at " + precomposed, precomposed, Kind::place}, {b, "Call Ann", std::nullopt, Kind::person}},
            "Then " + precomposed};
}

TEST(NowSnapshotEquality, TextsCompareByCanonicalEquivalence) {
    NowSnapshot other = reference();
    other.rows[0].title = "Meet at " + decomposed;
    other.rows[0].meta = decomposed;
    other.next = "Then " + decomposed;
    EXPECT_NE(other.rows[0].title, reference().rows[0].title);  // different bytes
    EXPECT_EQ(other, reference());
    EXPECT_EQ(other.rows[0], reference().rows[0]);
}

TEST(NowSnapshotEquality, EveryFieldCounts) {
    // Adding 1e-6 to the date survives rounding, since doubles near 740000000 lie about 1.2e-7
    // apart. EF BC A1 is the fullwidth A (U+FF21), which only compatibility normalization folds to
    // a plain A.
    const std::pair<const char*, std::function<void(NowSnapshot&)>> changes[] = {
        {"date", [](NowSnapshot& s) { s.date.timeIntervalSinceReferenceDate += 1e-6; }},
        {"count", [](NowSnapshot& s) { s.count = 3; }},
        {"row order", [](NowSnapshot& s) { std::swap(s.rows[0], s.rows[1]); }},
        {"a row fewer", [](NowSnapshot& s) { s.rows.pop_back(); }},
        {"next absent", [](NowSnapshot& s) { s.next.reset(); }},
        {"next text", [](NowSnapshot& s) { s.next = "Then cafe"; }},
        {"row id", [](NowSnapshot& s) { s.rows[1].id = foundation::UUID::random(); }},
        {"row title", [](NowSnapshot& s) { s.rows[1].title = "Call ann"; }},
        {"row meta absent vs empty", [](NowSnapshot& s) { s.rows[1].meta = ""; }},
        {"row kind", [](NowSnapshot& s) { s.rows[1].kind = Kind::none; }},
        {"compatibility form is not canonical", [](NowSnapshot& s) { s.rows[1].title = "Call \xEF\xBC\xA1nn"; }},
    };
    for (const auto& [name, change] : changes) {
        NowSnapshot changed = reference();
        change(changed);
        EXPECT_NE(changed, reference()) << name;
    }
}

TEST(NowSnapshotEquality, InvalidUTF8TextsCompareByTheirBytes) {
    NowSnapshot a = reference();
    NowSnapshot b = reference();
    a.rows[1].title = "\xFF";
    b.rows[1].title = "\xFF";
    EXPECT_EQ(a, b);
    // A comparison that first replaced invalid bytes with U+FFFD would see FF and FE as the same
    // text and fail here.
    b.rows[1].title = "\xFE";
    EXPECT_NE(a, b);
}

}  // namespace
