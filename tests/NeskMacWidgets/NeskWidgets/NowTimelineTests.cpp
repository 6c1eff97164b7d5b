// The Now and launcher timelines against a temporary store: which snapshot each request shows, the
// single entry dated at the request with the policy never, and the built-in snapshots built once.

#include "NeskWidgets/BuiltInSnapshots.hpp"
#include "NeskWidgets/LauncherProvider.hpp"
#include "NeskWidgets/NowProvider.hpp"
#include "TemporaryStore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nesk::NowEntry;
using nesk::NowProvider;
using nesk::NowSnapshot;
using widgetkit::TimelineProviderContext;
using widgetkit::TimelineReloadPolicy;

namespace {

// The row leaves out meta and spells its id in lower case; the encoding test relies on both. The
// date is a fixed past moment, so an entry's own date can be told from it.
constexpr const char* storedWithRows = R"({"date": 700000000.5, "count": 9, "rows": [
    {"id": "0b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Buy milk", "kind": "none"}], "next": "Later"})";
// The count of 3 without rows keeps this apart from the built-in empty snapshot, whose count is 0,
// so a mix-up of the two fails the comparison.
constexpr const char* storedWithoutRows = R"({"date": 700000001, "count": 3, "rows": []})";

// Turns the completion call into a return value. The completion has to run before getSnapshot
// returns, since result is read straight after.
NowEntry snapshotEntry(bool preview) {
    std::optional<NowEntry> result;
    NowProvider{}.getSnapshot(TimelineProviderContext{preview, toolkit::WidgetFamily::systemSmall},
                              [&](NowEntry entry) { result = std::move(entry); });
    return *result;
}

// Works like snapshotEntry, with the same need for an immediate completion; the context is left at
// its defaults.
widgetkit::Timeline<NowEntry> timeline() {
    std::optional<widgetkit::Timeline<NowEntry>> result;
    NowProvider{}.getTimeline({}, [&](widgetkit::Timeline<NowEntry> t) { result = std::move(t); });
    return *result;
}

enum class Stored { nothing, noRows, rows, undecodable, notABlob };
enum class Shown { sample, empty, stored };

}  // namespace

TEST(NowTimeline, EachRequestShowsTheSnapshotOfTheDecisionTable) {
    struct Case {
        Stored stored;
        Shown placeholder, preview, snapshot, timeline;
    };
    // Preview and plain snapshot part ways when the stored snapshot has no rows: the preview falls
    // back to the sample, the plain request shows the stored one. Data that cannot be used counts
    // as nothing stored, and the placeholder is the sample throughout.
    const Case cases[] = {
        {Stored::nothing, Shown::sample, Shown::sample, Shown::empty, Shown::empty},
        {Stored::noRows, Shown::sample, Shown::sample, Shown::stored, Shown::stored},
        {Stored::rows, Shown::sample, Shown::stored, Shown::stored, Shown::stored},
        {Stored::undecodable, Shown::sample, Shown::sample, Shown::empty, Shown::empty},
        {Stored::notABlob, Shown::sample, Shown::sample, Shown::empty, Shown::empty},
    };
    for (const auto& c : cases) {
        TemporaryStore store;
        // Filled only for noRows and rows, the two cases whose table lines name Shown::stored, so
        // the others do not dereference it.
        std::optional<NowSnapshot> stored;
        switch (c.stored) {
            case Stored::nothing: break;
            case Stored::noRows: TemporaryStore::writeSnapshot(storedWithoutRows); break;
            case Stored::rows: TemporaryStore::writeSnapshot(storedWithRows); break;
            // Well-formed JSON, but its row lacks an id and a title and has a capitalised kind, so
            // the table expects it to be treated like an empty store.
            case Stored::undecodable: TemporaryStore::writeSnapshot(R"({"date": 1, "count": 1, "rows": [{"kind": "Overdue"}]})"); break;
            // The text is the valid one of the rows case, saved as a string and not as data, so
            // only the type of the value sets this case apart.
            case Stored::notABlob: TemporaryStore::writeValue(std::string(storedWithRows)); break;
        }
        // The expected value comes from the same decoder, so this test covers the choice of
        // snapshot and not the decoding itself.
        if (c.stored == Stored::noRows) stored = NowSnapshot::decodeJSON(std::string_view(storedWithoutRows));
        if (c.stored == Stored::rows) stored = NowSnapshot::decodeJSON(std::string_view(storedWithRows));

        const auto expect = [&](Shown shown, const NowSnapshot& actual, const char* request) {
            const NowSnapshot& expected = shown == Shown::sample  ? nesk::sampleSnapshot()
                                          : shown == Shown::empty ? nesk::emptySnapshot()
                                                                  : *stored;
            EXPECT_EQ(actual, expected) << request << " with stored case " << static_cast<int>(c.stored);
        };
        expect(c.placeholder, NowProvider{}.placeholder({}).snapshot, "placeholder");
        expect(c.preview, snapshotEntry(true).snapshot, "preview snapshot");
        expect(c.snapshot, snapshotEntry(false).snapshot, "snapshot");
        expect(c.timeline, timeline().entries.at(0).snapshot, "timeline");
    }
}

TEST(NowTimeline, BuiltInSnapshotsHaveTheirFixedContent) {
    const NowSnapshot& sample = nesk::sampleSnapshot();
    EXPECT_EQ(sample.count, 4);
    ASSERT_EQ(sample.rows.size(), 4u);
    EXPECT_EQ(sample.rows[0].title, "Send invoice to Acme");
    EXPECT_EQ(sample.rows[0].meta, "Oct 13");
    EXPECT_EQ(sample.rows[0].kind, NowSnapshot::Kind::overdue);
    EXPECT_EQ(sample.rows[1].title, "Call mom about Sunday lunch");
    EXPECT_EQ(sample.rows[2].meta, "Długa 12");
    EXPECT_EQ(sample.rows[2].kind, NowSnapshot::Kind::place);
    EXPECT_EQ(sample.rows[3].title, "Q4 budget with Tom");
    EXPECT_EQ(sample.rows[3].kind, NowSnapshot::Kind::person);
    EXPECT_EQ(sample.next, "Then Mom at 18:00");
    // Compares the six pairs of rows, from 0 and 1 to 2 and 3, as the checks above would not
    // notice two rows sharing an id.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j) EXPECT_NE(sample.rows[i].id, sample.rows[j].id);

    const NowSnapshot& empty = nesk::emptySnapshot();
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_FALSE(empty.next);
    // 60,000,000,000 seconds are about 1,900 years, and the empty snapshot's date must lie further
    // back than that from the reference date.
    EXPECT_LT(empty.date, foundation::Date{-60'000'000'000.0});
}

TEST(NowTimeline, EveryTimelineHoldsOneEntryDatedAtTheRequestWithPolicyNever) {
    TemporaryStore store;
    TemporaryStore::writeSnapshot(storedWithRows);
    // The clock is read on both sides of the request, and the bounds include equality because two
    // readings may give the same time.
    const auto before = foundation::Date::now();
    const auto now = timeline();
    const auto after = foundation::Date::now();
    ASSERT_EQ(now.entries.size(), 1u);
    EXPECT_EQ(now.policy, TimelineReloadPolicy::never());
    EXPECT_GE(now.entries[0].date, before);
    EXPECT_LE(now.entries[0].date, after);
    // The entry's own date, not the snapshot's.
    EXPECT_NE(now.entries[0].date, now.entries[0].snapshot.date);
}

TEST(NowTimeline, TwoPlaceholdersCarryTheSameSample) {
    const NowEntry first = NowProvider{}.placeholder({});
    // Another preview flag and family, to show that the context does not change the sample.
    const NowEntry second = NowProvider{}.placeholder({true, toolkit::WidgetFamily::systemMedium});
    EXPECT_EQ(first.snapshot.date, second.snapshot.date);
    ASSERT_EQ(first.snapshot.rows.size(), second.snapshot.rows.size());
    for (std::size_t i = 0; i < first.snapshot.rows.size(); ++i) EXPECT_EQ(first.snapshot.rows[i].id, second.snapshot.rows[i].id);
    // Only the entries' own dates differ.
    EXPECT_LE(first.date, second.date);
}

TEST(NowTimeline, EntryContentIsTheSnapshotInItsWriterEncoding) {
    const auto stored = NowSnapshot::decodeJSON(std::string_view(storedWithRows));
    const NowEntry entry{foundation::Date{12.5}, *stored};
    const auto json = nlohmann::json::parse(toJSON(entry));
    EXPECT_EQ(json["date"], 12.5);
    EXPECT_EQ(json["snapshot"], nlohmann::json::parse(stored->encodeJSON()));
    // The stored text has this id in lower case; decoding and encoding again brings it out in
    // upper case.
    EXPECT_EQ(json["snapshot"]["rows"][0]["id"], "0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F");
    // A missing meta is left out of the object, not written as null.
    EXPECT_FALSE(json["snapshot"]["rows"][0].contains("meta"));
}

TEST(LauncherTimeline, EntriesCarryOnlyTheTimeOfTheRequestAndTheTimelineNeverReloads) {
    // Both preview values go through the same checks, as the launcher's entries must not depend on
    // the flag.
    for (const bool preview : {false, true}) {
        const TimelineProviderContext context{preview, toolkit::WidgetFamily::systemSmall};
        const auto before = foundation::Date::now();
        const nesk::LauncherEntry placeholder = nesk::LauncherProvider{}.placeholder(context);
        std::optional<nesk::LauncherEntry> snapshot;
        nesk::LauncherProvider{}.getSnapshot(context, [&](nesk::LauncherEntry e) { snapshot = e; });
        std::optional<widgetkit::Timeline<nesk::LauncherEntry>> launcherTimeline;
        nesk::LauncherProvider{}.getTimeline(context, [&](widgetkit::Timeline<nesk::LauncherEntry> t) { launcherTimeline = t; });
        const auto after = foundation::Date::now();
        for (const auto date : {placeholder.date, snapshot->date, launcherTimeline->entries.at(0).date}) {
            EXPECT_GE(date, before);
            EXPECT_LE(date, after);
        }
        EXPECT_EQ(launcherTimeline->entries.size(), 1u);
        EXPECT_EQ(launcherTimeline->policy, TimelineReloadPolicy::never());
        // The whole object is compared, so one more key beside date would fail.
        EXPECT_EQ(nlohmann::json::parse(widgetkit::entryContentJSON(placeholder)),
                  (nlohmann::json{{"date", placeholder.date.timeIntervalSinceReferenceDate}}));
    }
}
