#pragma once

#include "widgetkit/Timeline.hpp"
#include "widgetkit/TimelineEntry.hpp"
#include "widgetkit/TimelineProviderContext.hpp"

#include <concepts>
#include <functional>
#include <optional>

namespace widgetkit {

// A timeline provider answers the host's requests for one kind of widget:
//
//   using Entry = ...;
//   Entry placeholder(const TimelineProviderContext&) const;                       returned directly
//   void getSnapshot(const TimelineProviderContext&, std::function<void(Entry)>) const;          completion once
//   void getTimeline(const TimelineProviderContext&, std::function<void(Timeline<Entry>)>) const; completion once
//   std::optional<TimelineEntryRelevance> relevance() const;                        optional; none by default
//
// The host may call them on any thread, several at once.
template <class P>
concept TimelineProvider = TimelineEntry<typename P::Entry> && requires(
    const P provider, const TimelineProviderContext& context, std::function<void(typename P::Entry)> entryCompletion,
    std::function<void(Timeline<typename P::Entry>)> timelineCompletion) {
    { provider.placeholder(context) } -> std::same_as<typename P::Entry>;
    provider.getSnapshot(context, entryCompletion);
    provider.getTimeline(context, timelineCompletion);
};

// The provider's relevance: its own relevance() when it has one, otherwise the platform default (none).
template <TimelineProvider P>
std::optional<TimelineEntryRelevance> relevance(const P& provider) {
    if constexpr (requires { { provider.relevance() } -> std::convertible_to<std::optional<TimelineEntryRelevance>>; })
        return provider.relevance();
    else
        return std::nullopt;
}

}  // namespace widgetkit
