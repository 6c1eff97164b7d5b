/*
 * Builds Now snapshots from a few plain arguments and turns one into the view for a widget family.
 * The header test below picks the view types at compile time, and nowWidget follows the same
 * macro, so callers are written once for both cases.
 */
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UUID.hpp"
#include "snapshot/NowSnapshot.hpp"
#include "toolkit/view/View.hpp"

#if __has_include("NeskWidgets/NowEntry.hpp")
#include "NeskWidgets/NowWidgetEntryView.hpp"
#define NESK_HAS_NOW_ENTRY_VIEW 1
#else
#include "LauncherViews/NowSmallView.hpp"
#include "LauncherViews/NowWidgetView.hpp"
#endif

inline nesk::NowSnapshot::Row nowRow(int n, std::string title, nesk::NowSnapshot::Kind kind,
                                     std::optional<std::string> meta = std::nullopt) {
    char id[40];
    // Padding n to twelve digits makes 7 end in 000000000007. The same n gives the same id, so
    // rows of one snapshot need different numbers.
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
    // The count is separate from the rows, so a snapshot can count more items than it lists.
    snapshot.count = count;
    snapshot.rows = std::move(rows);
    snapshot.next = std::move(next);
    return snapshot;
}

// The Now widget as the host shows it for `family`: the entry view when the Now timeline's entry type is
// in the tree, else the layout the entry view would pick.
inline toolkit::View nowWidget(const nesk::NowSnapshot& snapshot, [[maybe_unused]] toolkit::WidgetFamily family) {
#ifdef NESK_HAS_NOW_ENTRY_VIEW
    // This branch leaves family unread, hence the maybe_unused on the parameter.
    return nesk::NowWidgetEntryView(nesk::NowEntry{foundation::Date{0}, snapshot});
#else
    if (family == toolkit::WidgetFamily::systemSmall) return nesk::NowSmallView(snapshot);
    return nesk::NowWidgetView(snapshot);
#endif
}
