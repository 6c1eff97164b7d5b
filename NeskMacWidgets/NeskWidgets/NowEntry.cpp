/*
 * Writes a timeline entry as one JSON object, splicing in the snapshot's own encoding unchanged as
 * already finished JSON.
 */
#include "NeskWidgets/NowEntry.hpp"

#include "toolkit/archive/JSONWriter.hpp"

namespace nesk {

std::string toJSON(const NowEntry& entry) {
    toolkit::JSONWriter out;
    out.beginObject();
    out.key("date"), out.number(entry.date.timeIntervalSinceReferenceDate);
    out.key("snapshot"), out.raw(entry.snapshot.encodeJSON());
    out.endObject();
    return out.take();
}

}  // namespace nesk
