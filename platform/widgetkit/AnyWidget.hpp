#pragma once

#include "appintents/LocalizedStringResource.hpp"
#include "foundation/Date.hpp"
#include "toolkit/view/Environment.hpp"
#include "widgetkit/ContentEnvironment.hpp"
#include "widgetkit/TimelineEntry.hpp"
#include "widgetkit/TimelineProviderContext.hpp"
#include "widgetkit/TimelineReloadPolicy.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

// An entry with its type forgotten: its date, its printable content, and its content builder bound to it,
// ready to be evaluated in an environment (on the main thread) into the view's archive (JSON text).
struct ErasedEntry {
    foundation::Date date;
    std::optional<TimelineEntryRelevance> relevance;
    std::string content;  // JSON text
    std::function<std::string(const ContentEnvironment&)> archiveView;
};

struct ErasedTimeline {
    std::vector<ErasedEntry> entries;
    TimelineReloadPolicy policy;
};

// What the host shows of a widget in its gallery and where it may be placed.
struct WidgetDescription {
    std::string kind;
    appintents::LocalizedStringResource displayName;
    appintents::LocalizedStringResource description;
    std::vector<toolkit::WidgetFamily> supportedFamilies;

    bool supports(toolkit::WidgetFamily family) const {
        for (auto f : supportedFamilies)
            if (f == family) return true;
        return false;
    }
};

// A widget configuration with its provider and entry types forgotten, so that one serve loop can drive
// every widget of a bundle.
class AnyWidget {
public:
    virtual ~AnyWidget() = default;
    virtual const WidgetDescription& description() const = 0;
    virtual ErasedEntry placeholder(const TimelineProviderContext& context) const = 0;
    // Nothing when the provider never called its completion.
    virtual std::optional<ErasedEntry> snapshot(const TimelineProviderContext& context) const = 0;
    virtual std::optional<ErasedTimeline> timeline(const TimelineProviderContext& context) const = 0;
    virtual std::optional<TimelineEntryRelevance> relevance() const = 0;
};

}  // namespace widgetkit
