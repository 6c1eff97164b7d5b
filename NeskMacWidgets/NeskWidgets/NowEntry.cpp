#include "NeskWidgets/NowEntry.hpp"

namespace nesk {

nlohmann::json toJSON(const NowEntry& entry) {
    return {{"date", entry.date.timeIntervalSinceReferenceDate},
            {"snapshot", nlohmann::json::parse(entry.snapshot.encodeJSON(), nullptr, false)}};
}

}  // namespace nesk
