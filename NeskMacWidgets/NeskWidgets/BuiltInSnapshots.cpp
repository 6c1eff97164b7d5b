/*
 * Keeps two snapshots as function-local statics, each filled by a lambda on the first call.
 * Callers get a const reference to the same object each time, so the sample's date and random ids
 * stay fixed for the life of the process.
 */
#include "NeskWidgets/BuiltInSnapshots.hpp"

#include "host/ExtensionResources.hpp"

namespace nesk {

const NowSnapshot& sampleSnapshot() {
    static const NowSnapshot sample = [] {
        using Kind = NowSnapshot::Kind;
        NowSnapshot snapshot;
        snapshot.date = foundation::Date::now();
        snapshot.count = 4;
        // One row for each kind except none, so a preview shows every annotation colour. The count
        // above is set by hand and has to follow the number of rows.
        snapshot.rows = {
            {foundation::UUID::random(), localizedString("Send invoice to Acme"), "Oct 13", Kind::overdue},
            {foundation::UUID::random(), localizedString("Call mom about Sunday lunch"), "18:00", Kind::time},
            {foundation::UUID::random(), localizedString("Pick up the parcel"), "Długa 12", Kind::place},
            {foundation::UUID::random(), localizedString("Q4 budget with Tom"), "Tom", Kind::person},
        };
        snapshot.next = localizedString("Then Mom at 18:00");
        return snapshot;
    }();
    return sample;
}

const NowSnapshot& emptySnapshot() {
    static const NowSnapshot empty = [] {
        NowSnapshot snapshot;
        // A date in the distant past sorts before any real one.
        snapshot.date = foundation::Date::distantPast();
        snapshot.count = 0;
        return snapshot;
    }();
    return empty;
}

}  // namespace nesk
