// The widget bundle's catalog, the controls and the intents, and what running an intent leaves behind.

#include "NeskWidgets/NeskWidgetBundle.hpp"
#include "TemporaryStore.hpp"
#include "host/ExtensionResources.hpp"
#include "intents/AddToNeskControlIntent.hpp"
#include "intents/AddToNeskIntent.hpp"
#include "intents/TalkToNeskControlIntent.hpp"
#include "intents/TalkToNeskIntent.hpp"
#include "launch/LaunchInbox.hpp"
#include "widgetkit/ExtensionServer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/LocalizedString.hpp"

using toolkit::WidgetFamily;

// The order is part of what is checked: the server test below picks members by index, with the
// widgets at 0 to 3 and the controls at 4 and 5.
TEST(Catalog, BundleYieldsFourWidgetsThenTwoControlsInOrder) {
    struct Expected {
        const char* kind;
        const char* name;
        const char* description;
        std::vector<WidgetFamily> families;
    };
    const Expected widgets[] = {
        {"com.brolt.nesk.widget.now", "Now", "Shows what's in Now, with buttons to add or talk.",
         {WidgetFamily::systemSmall, WidgetFamily::systemMedium}},
        {"com.brolt.nesk.widget.add", "Add", "Opens Nesk with the keyboard up.", {WidgetFamily::systemSmall}},
        {"com.brolt.nesk.widget.talk", "Talk", "Opens Nesk listening, so you can just say it.", {WidgetFamily::systemSmall}},
        {"com.brolt.nesk.widget.both", "Add or talk", "Opens Nesk to type or talk.", {WidgetFamily::systemMedium}},
    };
    const auto members = nesk::NeskWidgetBundle{}.body();
    // A fatal check, because the loops below index up to 5.
    ASSERT_EQ(members.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) {
        // A member is either a widget or a control, and widget() gives null for the wrong one, so
        // this stops the test before the pointer is used.
        ASSERT_NE(members[i].widget(), nullptr) << i;
        const auto& d = members[i].widget()->description();
        EXPECT_EQ(d.kind, widgets[i].kind);
        // The key is compared, not a translated text, so the result does not depend on the
        // language the test runs in.
        EXPECT_EQ(d.displayName.key, widgets[i].name);
        EXPECT_EQ(d.description.key, widgets[i].description);
        EXPECT_EQ(d.supportedFamilies, widgets[i].families) << d.kind;
        EXPECT_FALSE(d.supports(WidgetFamily::systemLarge));
    }

    struct ExpectedControl {
        const char* kind;
        const char* name;
        const char* description;
        const char* image;
        const char* action;
    };
    const ExpectedControl controls[] = {
        {"com.brolt.nesk.control.add", "Add to Nesk", "Opens Nesk ready to type.", "nesk.add", "AddToNeskControlIntent"},
        {"com.brolt.nesk.control.talk", "Talk to Nesk", "Opens Nesk listening.", "nesk.talk", "TalkToNeskControlIntent"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        // The controls follow the four widgets, hence the offset of 4.
        ASSERT_NE(members[4 + i].control(), nullptr);
        const auto& d = members[4 + i].control()->description();
        EXPECT_EQ(d.kind, controls[i].kind);
        EXPECT_EQ(d.displayName.key, controls[i].name);
        EXPECT_EQ(d.description.key, controls[i].description);
        // A control's label has the same title as its display name, so one column of the table
        // serves both.
        EXPECT_EQ(d.label, widgetkit::Label(controls[i].name, controls[i].image));
        // A press finds its intent by this name, so it must match a type name that the intents
        // test below lists.
        EXPECT_EQ(d.actionTypeName, controls[i].action);
    }
}

TEST(Catalog, IntentsCarryTheirTitlesModesAndDiscoverability) {
    struct Expected {
        const char* type;
        const char* title;
        bool discoverable;
    };
    // Each action has two intents with the same title. The ones behind the controls are not
    // discoverable, so that Shortcuts does not offer the same title twice.
    const Expected expected[] = {
        {"AddToNeskIntent", "Add to Nesk", true},
        {"TalkToNeskIntent", "Talk to Nesk", true},
        {"AddToNeskControlIntent", "Add to Nesk", false},
        {"TalkToNeskControlIntent", "Talk to Nesk", false},
    };
    const auto descriptions = nesk::NeskWidgetBundle::intents().descriptions();
    ASSERT_EQ(descriptions.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(descriptions[i].typeName, expected[i].type);
        EXPECT_EQ(descriptions[i].title.key, expected[i].title);
        EXPECT_EQ(descriptions[i].isDiscoverable, expected[i].discoverable) << expected[i].type;
        // All four run in the foreground, since each one has to bring up the app to add or to
        // listen.
        EXPECT_EQ(descriptions[i].supportedModes, appintents::IntentModes::foreground());
    }
    // Static metadata is made once.
    EXPECT_EQ(&nesk::AddToNeskIntent::title(), &nesk::AddToNeskIntent::title());
}

TEST(Catalog, RunningAnIntentLeavesItsPendingRecord) {
    struct Case {
        const char* type;
        const char* action;
        const char* from;
    };
    const Case cases[] = {
        {"AddToNeskIntent", "add", "shortcut"},
        {"TalkToNeskIntent", "talk", "shortcut"},
        {"AddToNeskControlIntent", "add", "control"},
        {"TalkToNeskControlIntent", "talk", "control"},
    };
    TemporaryStore store;
    const auto intents = nesk::NeskWidgetBundle::intents();
    // The four runs share one store and one key, so each record must replace the one before it.
    // The second case, for example, would read "add" if the first record had stayed.
    for (const auto& c : cases) {
        // Taken anew for each case and in seconds since 1970, the unit of the record's "at"; a
        // record left by an earlier run would normally be older and fail the comparison below.
        const double before = foundation::Date::now().timeIntervalSince1970();
        ASSERT_TRUE(intents.run(c.type));
        const auto record = foundation::UserDefaults::open(nesk::AppGroupIdentifier)->object(nesk::LaunchInbox::pendingKey);
        // Checks that there is a record and that it is a dictionary before it is read through.
        ASSERT_TRUE(record && record->is<foundation::PropertyList::Dictionary>()) << c.type;
        const auto& entries = *record->get<foundation::PropertyList::Dictionary>();
        // Exactly action, from and at: a field added to the record has to be added here too.
        EXPECT_EQ(entries.size(), 3u);
        EXPECT_EQ(*entries.at("action").get<std::string>(), c.action) << c.type;
        EXPECT_EQ(*entries.at("from").get<std::string>(), c.from) << c.type;
        EXPECT_GE(*entries.at("at").get<double>(), before);
    }
}

namespace {

// The extension's server, as its entry starts it with the bundle and its resources.
widgetkit::ExtensionServer bundleServer() {
    // The bundle is a local that is gone when the server is returned, so the server is given the
    // results of body() and intents() and not the bundle itself.
    const nesk::NeskWidgetBundle bundle;
    return widgetkit::ExtensionServer({bundle.body(), nesk::NeskWidgetBundle::intents(), NESK_BUNDLE_RESOURCES});
}

}  // namespace

TEST(Catalog, TheExtensionServesTheBundleWithViewArchives) {
    TemporaryStore store;
    const auto server = bundleServer();
    // The locale travels in the request, so the names come back in Polish whatever the language of
    // the process: the key "Now" is answered as "Teraz".
    const auto catalog = server.handleLine(R"({"id": 1, "request": "catalog", "locale": "pl"})");
    ASSERT_EQ(catalog["ok"], true);
    EXPECT_EQ(catalog["members"][0]["displayName"], "Teraz");
    // Index 5 is the second control, after four widgets and the add control.
    EXPECT_EQ(catalog["members"][5]["label"]["image"], "nesk.talk");

    // The family has to be one the widget is offered in; this one is offered in small and medium.
    const auto reply = server.handleLine(
        R"({"id": 2, "request": "timeline", "kind": "com.brolt.nesk.widget.now", "environment": {"family": "systemMedium"}})");
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    // The timeline is a single entry that asks for no reload, and with nothing stored yet its
    // count is 0.
    EXPECT_EQ(reply["policy"]["type"], "never");
    ASSERT_EQ(reply["entries"].size(), 1u);
    EXPECT_EQ(reply["entries"][0]["content"]["snapshot"]["count"], 0);
    EXPECT_EQ(reply["entries"][0]["view"]["format"], "toolkit-view");

    // Three requests that must each get a reply with ok false: a family the add widget is not
    // offered in, a widget offered only in medium asked for without an environment, and a
    // control's kind where a widget's is needed.
    for (const char* refused : {R"({"id": 3, "request": "timeline", "kind": "com.brolt.nesk.widget.add", "environment": {"family": "systemMedium"}})",
                                R"({"id": 3, "request": "timeline", "kind": "com.brolt.nesk.widget.both"})",
                                R"({"id": 3, "request": "snapshot", "kind": "com.brolt.nesk.control.add"})"})
        EXPECT_EQ(server.handleLine(refused)["ok"], false) << refused;
}

// Every text of the string table (display names, descriptions, the views' texts) has a translation in
// each language the extension ships, the right-to-left Hebrew among them; only the count's format is
// the same in every language.
TEST(Catalog, EveryTextOfTheStringTableIsTranslatedInEachLanguage) {
    std::vector<std::string> keys;
    std::ifstream in(NESK_STRING_TEMPLATE);
    for (std::string line; std::getline(in, line);) {
        const std::string prefix = "msgid \"";
        // Cuts the key out from between the quotes: msgid "Add" has 11 characters, the prefix
        // takes 7 and the closing quote 1, which leaves 3. The header's empty msgid "" has only 8
        // characters, not more than 7 + 1, and is passed over.
        if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() + 1) keys.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    }
    // A template that cannot be opened yields no lines and so no keys, and the loops below would
    // then pass without checking anything.
    ASSERT_GE(keys.size(), 20u);
    // The last name is Hebrew again in the form a POSIX environment gives, with region and
    // encoding, and must lead to the same translations as the short code.
    for (const char* locale : {"pl", "he", "he_IL.UTF-8"}) {
        for (const auto& key : keys) {
            const std::string shown = foundation::LocalizedString::lookup(key, locale, NESK_BUNDLE_RESOURCES);
            if (key == "%lld") {
                EXPECT_EQ(shown, key);
            } else {
                // A lookup that gives back the key itself counts as missing, so a translation
                // spelled just like its English text would fail here as well.
                EXPECT_NE(shown, key) << locale << ": \"" << key << "\" is not translated";
            }
        }
    }
    // The lookups above go straight to the resources; this part checks that the server's catalog
    // uses the same translations, for a display name and for a description.
    TemporaryStore store;
    const auto catalog = bundleServer().handleLine(R"({"id": 1, "request": "catalog", "locale": "he"})");
    ASSERT_EQ(catalog["ok"], true);
    EXPECT_EQ(catalog["members"][0]["displayName"], "עכשיו");
    EXPECT_EQ(catalog["members"][3]["description"], "פותח את Nesk להקלדה או לדיבור.");
}
