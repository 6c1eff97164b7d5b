// The Nesk widget extension through the real host binary, with the store written by nesk-defaults and
// the launch notification watched by nesk-notify, as the main application would.

#include "ProcessRunner.hpp"
#include "Resources/Settings.hpp"
#include "foundation/UserDefaults.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace {

// The host with its default limits; a sanitized build's extension carries the sanitizer's own memory, so
// there the memory limit is raised (the limits themselves are tested with stub extensions).
e2e::ProcessResult runProcess(std::vector<std::string> arguments, const std::map<std::string, std::string>& environment = {}) {
#ifdef NESK_SANITIZED_BUILD
    // The option goes in straight after the host's path, ahead of the subcommand. A command that
    // starts another program, such as the one in publish, passes through unchanged, so the host's
    // path must already be first in the list.
    if (!arguments.empty() && arguments[0] == NESK_WIDGET_HOST) arguments.insert(arguments.begin() + 1, {"--memory-limit", "1024"});
#endif
    return e2e::runProcess(arguments, environment);
}

// Gives each test an empty store of its own: XDG_DATA_HOME points at a new temporary directory,
// the programs a test starts inherit it, and pendingRecord opens the store inside this process
// under the same setting.
class NeskHost : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/nesk-host-e2e-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    void publish(const std::string& json) {
        const auto file = std::filesystem::path(root_) / "snapshot.json";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before nesk-defaults is told to read it.
        std::ofstream(file) << json;
        const auto result = runProcess({NESK_DEFAULTS, "write", "nesk.widget.now", "--data-file", file.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    // Callers leave out the host's path and --json, which are added here. The parser is told not
    // to throw, so output that is not JSON comes back as a discarded value.
    static nlohmann::json hostJSON(std::vector<std::string> arguments, const std::map<std::string, std::string>& environment = {}) {
        arguments.insert(arguments.begin(), NESK_WIDGET_HOST);
        arguments.push_back("--json");
        const auto result = runProcess(arguments, environment);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return nlohmann::json::parse(result.out, nullptr, false);
    }

    // Reads the record from the store itself; the map is empty when the store does not open, the
    // key is missing or its value is no dictionary. Values other than strings are reduced to a
    // word for their type, so a test can compare the whole map without knowing the number under
    // "at".
    static std::map<std::string, std::string> pendingRecord() {
        std::map<std::string, std::string> texts;
        const auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
        if (!store) return texts;
        const auto record = store->object("nesk.launch.pending");
        if (!record || !record->is<foundation::PropertyList::Dictionary>()) return texts;
        for (const auto& [key, value] : *record->get<foundation::PropertyList::Dictionary>())
            texts[key] = value.is<std::string>() ? *value.get<std::string>() : value.is<double>() ? "real" : "other";
        return texts;
    }

    std::string root_;
};

// The count deliberately disagrees with the number of rows (7 against 1 here, 2 against none
// below), so the stored count cannot be mistaken for one worked out from the rows.
constexpr const char* withRows = R"({"date": 700000000, "count": 7, "rows": [
    {"id": "0b7e5f4c-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "title": "Buy milk", "kind": "time", "meta": "9:00"}]})";
constexpr const char* withoutRows = R"({"date": 700000000, "count": 2, "rows": []})";

}  // namespace

TEST_F(NeskHost, EachRequestShowsTheSnapshotOfTheDecisionTable) {
    // count of the snapshot shown: 4 for the sample, 0 for the empty snapshot, the stored count otherwise.
    struct Case {
        const char* stored;  // nullptr: nothing stored
        int placeholder, preview, snapshot, timeline;
    };
    // A stored snapshot without rows reaches snapshot and timeline (2) but not the preview, which
    // stays with the sample (4); with a row the preview shows it too (7). The placeholder is 4
    // whatever is stored, and a date given as text leads to the same four numbers as an empty
    // store.
    const Case cases[] = {
        {nullptr, 4, 4, 0, 0},
        {withoutRows, 4, 4, 2, 2},
        {withRows, 4, 7, 7, 7},
        {R"({"date": "yesterday", "count": 1, "rows": []})", 4, 4, 0, 0},
    };
    const std::string now = "com.brolt.nesk.widget.now";
    for (const auto& c : cases) {
        if (c.stored) publish(c.stored);
        else runProcess({NESK_DEFAULTS, "delete", "nesk.widget.now"});
        const auto count = [&](const nlohmann::json& printed) {
            return printed["entries"][0]["content"]["snapshot"]["count"].get<int>();
        };
        const std::string label = c.stored ? c.stored : "nothing";
        EXPECT_EQ(count(hostJSON({"placeholder", now})), c.placeholder) << label;
        EXPECT_EQ(count(hostJSON({"snapshot", now, "--preview", "--family", "medium"})), c.preview) << label;
        EXPECT_EQ(count(hostJSON({"snapshot", now})), c.snapshot) << label;
        const auto timeline = hostJSON({"timeline", now, "--scheme", "dark", "--mode", "accented"});
        EXPECT_EQ(count(timeline), c.timeline) << label;
        EXPECT_EQ(timeline["entries"].size(), 1u);
        EXPECT_EQ(timeline["policy"]["type"], "never");
    }
}

// The id is stored in lower case and expected in upper case, so a match shows that the snapshot
// was decoded and written again, not copied through as text.
TEST_F(NeskHost, PrintsTheSnapshotInItsWriterEncodingAndThePolicy) {
    publish(withRows);
    const auto result = runProcess({NESK_WIDGET_HOST, "timeline", "com.brolt.nesk.widget.now"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(R"("id": "0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F")"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("reload policy: never"), std::string::npos) << result.out;
}

TEST_F(NeskHost, PressingTheAddControlLeavesItsRecordAndPostsOnce) {
    // A bus of this test's own, so that launch notifications posted by tests running beside it are not
    // counted.
    e2e::BackgroundProcess bus({DBUS_DAEMON, "--session", "--nofork", "--nopidfile", "--print-address=1"});
    const std::string address = bus.readLine(std::chrono::seconds(5));
    ASSERT_FALSE(address.empty());
    const std::string previousAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    // This comes before the observer and the host are started, since a child gets the environment
    // as it stands at that moment; both then meet on the private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // A destructor puts the old address back even when an ASSERT leaves the test early. Declared
    // after bus, it runs before the daemon's object is destroyed.
    struct RestoreBus {
        std::string address;
        ~RestoreBus() { setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1); }
    } restore{previousAddress};

    e2e::BackgroundProcess observer({NESK_NOTIFY, "observe", "com.brolt.nesk.launch", "--ready", "--count", "2", "--timeout", "5"});
    // The press has to wait for this line: a post made before the observer is listening could be
    // missed, and the count below would be wrong.
    ASSERT_EQ(observer.readLine(std::chrono::seconds(5)), "ready");

    const auto press = runProcess({NESK_WIDGET_HOST, "press", "com.brolt.nesk.control.add"});
    ASSERT_EQ(press.exitCode, 0) << press.err;
    EXPECT_EQ(press.out, "pressed com.brolt.nesk.control.add: ran AddToNeskControlIntent\n");
    const auto record = pendingRecord();
    EXPECT_EQ(record, (std::map<std::string, std::string>{{"action", "add"}, {"from", "control"}, {"at", "real"}}));

    // Waiting for a second post times out: exactly one was seen.
    const auto observed = observer.finish(std::chrono::seconds(15));
    EXPECT_EQ(observed.out, "com.brolt.nesk.launch\n");
    // The observer gives up after its own 5 seconds, well inside the 15 that finish allows, so it
    // exits by itself with 1. Had finish killed it with a signal, the code would be -1.
    EXPECT_EQ(observed.exitCode, 1);
}

TEST_F(NeskHost, RunningIntentsLeavesOnlyTheLastRecord) {
    struct Step {
        const char* type;
        const char* action;
        const char* from;
    };
    const Step steps[] = {
        {"TalkToNeskIntent", "talk", "shortcut"},
        {"AddToNeskControlIntent", "add", "control"},
        {"TalkToNeskIntent", "talk", "shortcut"},  // replaces the control's record
    };
    // The store is kept from step to step, so each record lands on the one before. Three fields
    // after every step show that nothing of the earlier record is left beside the new one.
    for (const auto& step : steps) {
        const auto result = runProcess({NESK_WIDGET_HOST, "run-intent", step.type});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto record = pendingRecord();
        EXPECT_EQ(record.at("action"), step.action) << step.type;
        EXPECT_EQ(record.at("from"), step.from) << step.type;
        EXPECT_EQ(record.size(), 3u);
    }
    const auto unknown = runProcess({NESK_WIDGET_HOST, "run-intent", "DeleteEverythingIntent"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("unknown intent type"), std::string::npos) << unknown.err;
}

TEST_F(NeskHost, CatalogAndIntentsDescribeTheExtension) {
    const auto catalog = hostJSON({"catalog", "--locale", "en"});
    ASSERT_EQ(catalog["members"].size(), 6u);
    const char* kinds[] = {"com.brolt.nesk.widget.now", "com.brolt.nesk.widget.add", "com.brolt.nesk.widget.talk",
                           "com.brolt.nesk.widget.both", "com.brolt.nesk.control.add", "com.brolt.nesk.control.talk"};
    // The order is checked as well as the kinds, because other tests pick members by index, such
    // as 4 for the add control.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(catalog["members"][i]["kind"], kinds[i]);
    EXPECT_EQ(catalog["members"][0]["families"], (nlohmann::json{"systemSmall", "systemMedium"}));
    const std::filesystem::path resources = catalog["resources"].get<std::string>();
    EXPECT_TRUE(std::filesystem::exists(resources / "locale/pl/LC_MESSAGES/Localizable.mo")) << resources;

    const auto intents = hostJSON({"intents"});
    ASSERT_EQ(intents.size(), 4u);
    EXPECT_EQ(intents[0], (nlohmann::json{{"type", "AddToNeskIntent"}, {"title", "Add to Nesk"}, {"isDiscoverable", true},
                                          {"supportedModes", {"foreground"}}}));
    EXPECT_EQ(intents[3]["isDiscoverable"], false);
}

TEST_F(NeskHost, PolishLocaleTranslatesNamesAndTheSample) {
    const auto catalog = hostJSON({"catalog", "--locale", "pl"});
    EXPECT_EQ(catalog["members"][0]["displayName"], "Teraz");
    EXPECT_EQ(catalog["members"][4]["label"]["title"], "Dodaj do Neska");

    // The catalog above was asked for with pl and the sample with pl_PL: a locale that names a
    // region must find the Polish texts too.
    const auto placeholder = hostJSON({"placeholder", "com.brolt.nesk.widget.now", "--locale", "pl_PL"});
    const auto& sample = placeholder["entries"][0]["content"]["snapshot"];
    EXPECT_EQ(sample["rows"][0]["title"], "Wyślij fakturę do Acme");
    EXPECT_EQ(sample["rows"][0]["meta"], "Oct 13");  // meta texts are never translated
    EXPECT_EQ(sample["next"], "Potem mama o 18:00");

    const auto english = hostJSON({"placeholder", "com.brolt.nesk.widget.now", "--locale", "en"});
    EXPECT_EQ(english["entries"][0]["content"]["snapshot"]["rows"][0]["title"], "Send invoice to Acme");
}

// The first two commands ask a widget for a family it lacks, the third names an unknown kind; all
// are expected to end with 1 and say "refused" on standard error.
TEST_F(NeskHost, RefusesFamiliesAWidgetDoesNotOffer) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"timeline", "com.brolt.nesk.widget.add", "--family", "medium"},
             {"timeline", "com.brolt.nesk.widget.both", "--family", "small"},
             {"snapshot", "com.brolt.nesk.widget.unknown"}}) {
        std::vector<std::string> command{NESK_WIDGET_HOST};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto result = runProcess(command);
        EXPECT_EQ(result.exitCode, 1) << arguments[1];
        EXPECT_NE(result.err.find("refused"), std::string::npos) << result.err;
    }
}
