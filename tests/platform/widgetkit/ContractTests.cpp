// The timeline-provider contract and the widget and control configurations, through their erased forms.

#include "support/TestWidgets.hpp"

#include "widgetkit/WireCodec.hpp"

#include <gtest/gtest.h>

using namespace testwidgets;
using toolkit::WidgetFamily;
using widgetkit::TimelineProviderContext;
using widgetkit::TimelineReloadPolicy;

TEST(StaticConfiguration, KeepsKindNameDescriptionAndFamiliesInOrder) {
    const auto configuration = WeatherWidget{}.body();
    const auto& d = configuration.widgetDescription();
    EXPECT_EQ(d.kind, "org.example.weather");
    EXPECT_EQ(d.displayName.key, "Weather");
    EXPECT_EQ(d.description.key, "Shows the sky.");
    // Comparing whole vectors checks the order too; the same families swapped round would fail.
    EXPECT_EQ(d.supportedFamilies, (std::vector{WidgetFamily::systemSmall, WidgetFamily::systemMedium}));
    EXPECT_TRUE(d.supports(WidgetFamily::systemMedium));
    EXPECT_FALSE(d.supports(WidgetFamily::systemLarge));
}

TEST(StaticConfiguration, ErasedWidgetAnswersEachRequestWithTheProvidersEntries) {
    const auto widget = WeatherWidget{}.body().erased();
    // The two contexts differ only in the preview flag, so the snapshot temperatures 20 and 10
    // below show that the flag reaches the provider through the erased widget.
    const TimelineProviderContext preview{true, WidgetFamily::systemSmall};
    const TimelineProviderContext plain{false, WidgetFamily::systemSmall};

    const auto placeholder = widget->placeholder(plain);
    EXPECT_EQ(placeholder.date, foundation::Date{1});
    // Both sides are compared as parsed JSON, so key order and number formatting do not matter.
    EXPECT_EQ(nlohmann::json::parse(placeholder.content), (nlohmann::json{{"date", 1.0}, {"temperature", -1}}));

    EXPECT_EQ(nlohmann::json::parse(widget->snapshot(preview)->content)["temperature"], 20);
    EXPECT_EQ(nlohmann::json::parse(widget->snapshot(plain)->content)["temperature"], 10);

    const auto timeline = widget->timeline(plain);
    // These assertions end the test before an empty result is dereferenced or a missing entry is
    // indexed.
    ASSERT_TRUE(timeline);
    ASSERT_EQ(timeline->entries.size(), 2u);
    EXPECT_EQ(timeline->entries[1].date, foundation::Date{4});
    EXPECT_EQ(timeline->policy, TimelineReloadPolicy::after(foundation::Date{100}));

    // The content builder is bound to its entry and evaluated in the environment it is given.
    widgetkit::ContentEnvironment environment;
    // The timeline was requested for the small family. Archiving with medium shows that the view
    // takes its family from the environment given here and not from that earlier request.
    environment.values.widgetFamily = WidgetFamily::systemMedium;
    environment.values.locale = "pl";
    const auto view = nlohmann::json::parse(timeline->entries[0].archiveView(environment));
    EXPECT_EQ(view["text"], "11 degrees");
    EXPECT_EQ(view["family"], "systemMedium");
    EXPECT_EQ(view["locale"], "pl");
}

// Both calls must return an empty result; one that waited for the provider's completion would hang
// here.
TEST(StaticConfiguration, AProviderThatNeverCompletesGivesNothing) {
    const auto widget = SilentWidget{}.body().erased();
    EXPECT_FALSE(widget->snapshot({}));
    EXPECT_FALSE(widget->timeline({}));
}

TEST(TimelineProvider, RelevanceIsThePlatformDefaultUnlessTheProviderGivesOne) {
    // Adds only relevance() to the weather provider, so the difference between the two results
    // below comes from that one method.
    struct RelevantProvider : WeatherProvider {
        std::optional<widgetkit::TimelineEntryRelevance> relevance() const { return widgetkit::TimelineEntryRelevance{0.5}; }
    };
    EXPECT_EQ(widgetkit::relevance(WeatherProvider{}), std::nullopt);
    EXPECT_EQ(widgetkit::relevance(RelevantProvider{})->score, 0.5);
    EXPECT_EQ(WeatherWidget{}.body().erased()->relevance(), std::nullopt);
    EXPECT_EQ(widgetkit::relevanceOf(WeatherEntry{}), std::nullopt);
}

TEST(TimelineEntry, ContentWithoutACustomisationIsTheDateAlone) {
    // Has a date and nothing else, so the JSON must hold that single key. The value 5.5 is exact
    // in binary, which makes the equality reliable.
    struct BareEntry {
        foundation::Date date;
    };
    EXPECT_EQ(nlohmann::json::parse(widgetkit::entryContentJSON(BareEntry{foundation::Date{5.5}})), (nlohmann::json{{"date", 5.5}}));
}

TEST(TimelineReloadPolicy, KindsAndDates) {
    EXPECT_EQ(TimelineReloadPolicy::never().kind, TimelineReloadPolicy::Kind::never);
    EXPECT_EQ(TimelineReloadPolicy::atEnd().kind, TimelineReloadPolicy::Kind::atEnd);
    // Two policies of the same kind with different dates must differ, which shows that equality
    // looks at the date as well. The round trip below relies on this.
    EXPECT_NE(TimelineReloadPolicy::after(foundation::Date{1}), TimelineReloadPolicy::after(foundation::Date{2}));
    // The date -3.25 covers a negative and fractional value. It is exact in binary, so it can be
    // compared for equality after passing through text.
    for (const auto& policy : {TimelineReloadPolicy::never(), TimelineReloadPolicy::atEnd(),
                               TimelineReloadPolicy::after(foundation::Date{-3.25})})
    {
        // Through a timeline reply, as the host reads it.
        const auto reply = widgetkit::wire::decodeReply(widgetkit::wire::EntriesRequest{},
                                                        nlohmann::json::parse(widgetkit::wire::encodeReply(1, {}, policy)));
        // A failed decode stops the test here and prints its reason, before the reply is
        // dereferenced.
        ASSERT_TRUE(reply) << reply.reason();
        EXPECT_EQ(std::get<widgetkit::wire::EntriesReply>(*reply).policy, policy);
    }
}

TEST(StaticControlConfiguration, DescribesItsButtonAndRunsItsIntentWhenPressed) {
    const auto control = RefreshControl{}.body().erased();
    const auto& d = control->description();
    EXPECT_EQ(d.kind, "org.example.control.refresh");
    EXPECT_EQ(d.displayName.key, "Refresh");
    EXPECT_EQ(d.description.key, "Refreshes the sky.");
    EXPECT_EQ(d.label, widgetkit::Label("Refresh", "refresh.icon"));
    EXPECT_EQ(d.actionTypeName, "RefreshIntent");

    // The counter lives outside this test, so the check is on the increase and does not depend on
    // earlier presses.
    const int before = refreshCount();
    control->press();
    EXPECT_EQ(refreshCount(), before + 1);
}

// Each member answers for one kind and gives null for the other: the first two are widgets, the
// third a control. The null checks come before the pointers are used.
TEST(WidgetBundle, KeepsItsMembersInOrderWithControlsThroughTheAdaptor) {
    const auto members = TestBundle{}.body();
    ASSERT_EQ(members.size(), 3u);
    ASSERT_NE(members[0].widget(), nullptr);
    EXPECT_EQ(members[0].widget()->description().kind, "org.example.weather");
    EXPECT_EQ(members[1].widget()->description().kind, "org.example.silent");
    EXPECT_EQ(members[2].widget(), nullptr);
    ASSERT_NE(members[2].control(), nullptr);
    EXPECT_EQ(members[2].control()->description().kind, "org.example.control.refresh");
}
