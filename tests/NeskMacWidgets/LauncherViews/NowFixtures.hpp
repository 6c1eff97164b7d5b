/*
 * Builds fixed input for tests of the Now widget: rows go into a snapshot, the snapshot goes into
 * an entry, and the entry view comes back as a plain view to lay out. Nothing depends on the clock
 * or on random ids, so equal arguments give equal data.
 */
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UUID.hpp"
#include "snapshot/NowSnapshot.hpp"
#include "toolkit/view/View.hpp"

#include "NeskWidgets/NowWidgetEntryView.hpp"

inline nesk::NowSnapshot::Row nowRow(int n, std::string title, nesk::NowSnapshot::Kind kind,
                                     std::optional<std::string> meta = std::nullopt) {
    char id[40];
    // The prefix is 24 characters and the padded number 12, so 37 bytes with the terminator fit in
    // id; n = 7 ends in 000000000007. Keep n non-negative, because the parse result is
    // dereferenced unchecked.
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    nesk::NowSnapshot::Row row;
    row.id = *foundation::UUID::parse(id);
    row.title = std::move(title);
    row.meta = std::move(meta);
    row.kind = kind;
    return row;
}

inline nesk::NowSnapshot nowSnapshot(std::int64_t count, std::vector<nesk::NowSnapshot::Row> rows,
                                     std::optional<std::string> next = std::nullopt) {
    nesk::NowSnapshot snapshot;
    snapshot.date = foundation::Date{787233600};
    snapshot.count = count;
    snapshot.rows = std::move(rows);
    snapshot.next = std::move(next);
    return snapshot;
}

// The Now widget as the host shows it: its entry view, which picks the layout for the environment's family.
inline toolkit::View nowWidget(const nesk::NowSnapshot& snapshot) {
    return nesk::NowWidgetEntryView(nesk::NowEntry{foundation::Date{0}, snapshot});
}
