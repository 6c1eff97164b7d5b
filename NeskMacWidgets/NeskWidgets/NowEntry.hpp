#pragma once

#include "foundation/Date.hpp"
#include "snapshot/NowSnapshot.hpp"

#include <string>

namespace nesk {

// The Now widget's timeline entry: when the provider made it, and the snapshot to show.
struct NowEntry {
    foundation::Date date;
    NowSnapshot snapshot;
};

// The entry's printable content, as JSON text: {"date": seconds since 2001, "snapshot": the snapshot in
// its writer encoding}.
std::string toJSON(const NowEntry& entry);

}  // namespace nesk
