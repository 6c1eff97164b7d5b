#pragma once

#include "foundation/Date.hpp"
#include "snapshot/NowSnapshot.hpp"

#include <nlohmann/json.hpp>

namespace nesk {

// The Now widget's timeline entry: when the provider made it, and the snapshot to show.
struct NowEntry {
    foundation::Date date;
    NowSnapshot snapshot;
};

// The entry's printable content: {"date": seconds since 2001, "snapshot": the snapshot in its writer
// encoding}.
nlohmann::json toJSON(const NowEntry& entry);

}  // namespace nesk
