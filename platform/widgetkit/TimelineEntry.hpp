#pragma once

#include "foundation/Date.hpp"
#include "toolkit/archive/JSONWriter.hpp"

#include <concepts>
#include <optional>
#include <string>

namespace widgetkit {

// How much an entry matters to the host's ordering of widgets; providers and entries that give none
// leave it to the host (no relevance).
struct TimelineEntryRelevance {
    double score = 0;
    friend bool operator==(const TimelineEntryRelevance&, const TimelineEntryRelevance&) = default;
};

// A timeline entry: a value with the date at which the host shows it.
template <class E>
concept TimelineEntry = std::copy_constructible<E> && requires(const E entry) {
    { entry.date } -> std::convertible_to<foundation::Date>;
};

// An entry's relevance: the entry's own relevance() when it has one, otherwise none.
template <TimelineEntry E>
std::optional<TimelineEntryRelevance> relevanceOf(const E& entry) {
    if constexpr (requires { { entry.relevance() } -> std::convertible_to<std::optional<TimelineEntryRelevance>>; })
        return entry.relevance();
    else
        return std::nullopt;
}

// The printable form of an entry's content, as JSON text. An entry type customises it with a
// toJSON(const E&) giving JSON text, found by argument-dependent lookup; otherwise it is the entry's date
// alone, {"date": seconds since 2001}.
template <TimelineEntry E>
std::string entryContentJSON(const E& entry) {
    if constexpr (requires { { toJSON(entry) } -> std::convertible_to<std::string>; }) {
        return toJSON(entry);
    } else {
        toolkit::JSONWriter out;
        out.beginObject();
        out.key("date"), out.number(foundation::Date(entry.date).timeIntervalSinceReferenceDate);
        out.endObject();
        return out.take();
    }
}

}  // namespace widgetkit
