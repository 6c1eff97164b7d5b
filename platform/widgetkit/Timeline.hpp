#pragma once

#include "widgetkit/TimelineReloadPolicy.hpp"

#include <vector>

namespace widgetkit {

// The entries a provider hands the host, in date order, and when to ask again.
template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy = TimelineReloadPolicy::atEnd();

    Timeline() = default;
    Timeline(std::vector<Entry> timelineEntries, TimelineReloadPolicy reloadPolicy)
        : entries(std::move(timelineEntries)), policy(reloadPolicy) {}
};

}  // namespace widgetkit
