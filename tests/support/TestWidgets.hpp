/*
 * Supplies an extension whose answers are fixed, so that tests can tell from a result which call
 * produced it. The bundle lists two widgets and a control; a widget joins a provider to
 * weatherView, and the resulting TextView is archived as JSON together with the environment it was
 * rendered in. The control's button carries RefreshIntent, which records its runs in process-wide
 * atomics that tests read back.
 */
#pragma once

// A small extension for the contract and wire tests: a view type of its own (archived as plain JSON),
// a provider that counts its calls, a control and two intents.

#include "appintents/AppIntent.hpp"
#include "appintents/IntentRegistry.hpp"
#include "appintents/MainActor.hpp"
#include "widgetkit/ExtensionServer.hpp"
#include "widgetkit/StaticConfiguration.hpp"
#include "widgetkit/StaticControlConfiguration.hpp"
#include "widgetkit/WidgetBundle.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <atomic>
#include <string>

namespace testwidgets {

struct TextView {
    std::string text;
};

}  // namespace testwidgets

// Has to be declared before anything instantiates the archiving of TextView, so it stands ahead of
// the widgets that use that view.
template <>
struct widgetkit::ViewArchiving<testwidgets::TextView> {
    static std::string archive(const testwidgets::TextView& view, const widgetkit::ContentEnvironment& environment) {
        // Echoes the environment and the thread next to the text, so a test can check from the
        // output alone what reached the view and where archiving ran.
        return nlohmann::json{{"text", view.text},
                {"family", toolkit::wire::name(environment.values.widgetFamily)},
                {"scheme", toolkit::wire::name(environment.values.colorScheme)},
                {"mode", toolkit::wire::name(environment.values.widgetRenderingMode)},
                {"locale", environment.values.locale},
                {"onMainThread", appintents::MainActor::isMainThread()}}
            .dump();
    }
};

namespace testwidgets {

struct WeatherEntry {
    foundation::Date date;
    int temperature = 0;
};

inline std::string toJSON(const WeatherEntry& entry) {
    return nlohmann::json{{"date", entry.date.timeIntervalSinceReferenceDate}, {"temperature", entry.temperature}}.dump();
}

struct WeatherProvider {
    using Entry = WeatherEntry;
    // Each call has its own temperature: -1 here, 10 or 20 for a snapshot, 11 and 12 in the
    // timeline. Changing one can make two calls look alike.
    WeatherEntry placeholder(const widgetkit::TimelineProviderContext&) const { return {foundation::Date{1}, -1}; }
    void getSnapshot(const widgetkit::TimelineProviderContext& context, std::function<void(WeatherEntry)> completion) const {
        // The completion runs before this method returns, and 20 instead of 10 shows that the
        // preview flag arrived.
        completion({foundation::Date{2}, context.isPreview ? 20 : 10});
    }
    void getTimeline(const widgetkit::TimelineProviderContext&,
                     std::function<void(widgetkit::Timeline<WeatherEntry>)> completion) const {
        // Two entries at dates 3 and 4, with a reload date of 100 that lies well after both and so
        // cannot be mistaken for an entry's date.
        completion(widgetkit::Timeline<WeatherEntry>({{foundation::Date{3}, 11}, {foundation::Date{4}, 12}},
                                                     widgetkit::TimelineReloadPolicy::after(foundation::Date{100})));
    }
};

// A provider that breaks the contract: it never calls its completions.
struct SilentProvider {
    using Entry = WeatherEntry;
    WeatherEntry placeholder(const widgetkit::TimelineProviderContext&) const { return {}; }
    // The completion is dropped without a call, so whoever waits for it has to give up by its own
    // means. Only placeholder answers.
    void getSnapshot(const widgetkit::TimelineProviderContext&, std::function<void(WeatherEntry)>) const {}
    void getTimeline(const widgetkit::TimelineProviderContext&, std::function<void(widgetkit::Timeline<WeatherEntry>)>) const {}
};

// Shared by both widgets; the first timeline entry, for example, becomes "11 degrees".
inline TextView weatherView(const WeatherEntry& entry) { return {std::to_string(entry.temperature) + " degrees"}; }

struct WeatherWidget {
    auto body() const {
        return widgetkit::StaticConfiguration("org.example.weather", WeatherProvider{}, weatherView)
            .configurationDisplayName("Weather")
            .description("Shows the sky.")
            .supportedFamilies({toolkit::WidgetFamily::systemSmall, toolkit::WidgetFamily::systemMedium});
    }
};

struct SilentWidget {
    auto body() const {
        return widgetkit::StaticConfiguration("org.example.silent", SilentProvider{}, weatherView)
            .configurationDisplayName("Silent")
            .description("Never answers.")
            .supportedFamilies({toolkit::WidgetFamily::systemSmall});
    }
};

// One counter for the whole process, since a static in an inline function is shared by all source
// files that include it. Nothing here resets it, so a test should compare with the value it read
// beforehand.
inline std::atomic<int>& refreshCount() {
    static std::atomic<int> count{0};
    return count;
}
inline std::atomic<bool>& refreshRanOnMainThread() {
    static std::atomic<bool> onMain{false};
    return onMain;
}

struct RefreshIntent {
    static std::string_view typeName() { return "RefreshIntent"; }
    // Returns a reference, so the value is a static that outlives the call.
    static const appintents::LocalizedStringResource& title() {
        static const appintents::LocalizedStringResource value{"Refresh"};
        return value;
    }
    static appintents::IntentModes supportedModes() { return appintents::IntentModes::foreground(); }
    static bool isDiscoverable() { return false; }
    appintents::IntentResult perform() const {
        // The body is handed to MainActor, and the flag records whether it really ran on the main
        // thread.
        return appintents::MainActor::run([] {
            refreshRanOnMainThread() = appintents::MainActor::isMainThread();
            // Raised after the flag is stored: a thread that waits for the count to change then
            // also sees the flag of that run.
            ++refreshCount();
            return appintents::IntentResult::result();
        });
    }
};

// Leaves every optional piece of metadata to the platform.
struct PlainIntent {
    static std::string_view typeName() { return "PlainIntent"; }
    static const appintents::LocalizedStringResource& title() {
        static const appintents::LocalizedStringResource value{"Plain"};
        return value;
    }
    appintents::IntentResult perform() const { return appintents::IntentResult::result(); }
};

struct RefreshControl {
    auto body() const {
        // The kind is a separate identifier from those of the widgets, and the button is built
        // inside a closure, as is its label.
        return widgetkit::StaticControlConfiguration("org.example.control.refresh",
                                                     [] {
                                                         return widgetkit::ControlWidgetButton(
                                                             RefreshIntent{}, [] { return widgetkit::Label("Refresh", "refresh.icon"); });
                                                     })
            .displayName("Refresh")
            .description("Refreshes the sky.");
    }
};

struct TestBundle {
    // Members of different types go into one list, each converted to a BundleMember; a new widget
    // or control has to be added here to become part of the extension.
    std::vector<widgetkit::BundleMember> body() const { return {WeatherWidget{}, SilentWidget{}, RefreshControl{}}; }
    // PlainIntent is registered although no control uses it, so the registry also covers an intent
    // with only a name, a title and an action.
    static appintents::IntentRegistry intents() { return appintents::IntentRegistry::of<RefreshIntent, PlainIntent>(); }
};

inline widgetkit::ExtensionDescription testExtension() {
    const TestBundle bundle;
    // TEST_BUNDLE_RESOURCES is a macro that has to be defined wherever this header is included, or
    // the function does not compile.
    return {bundle.body(), TestBundle::intents(), TEST_BUNDLE_RESOURCES};
}

}  // namespace testwidgets

