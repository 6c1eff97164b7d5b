// The wire's codec on its own: every message survives its trip, and a field of the wrong type is refused
// by name, on either side.

#include "widgetkit/WireCodec.hpp"

#include <gtest/gtest.h>

using namespace widgetkit::wire;
using widgetkit::TimelineReloadPolicy;

namespace {

// Sets five fields of three kinds: enumerators, a string and a truth value. The snapshot and
// timeline requests below carry it, so the trip covers a filled environment as well as the empty
// one of the placeholder request.
toolkit::EnvironmentValues darkLargeInPolish() {
    toolkit::EnvironmentValues environment;
    environment.widgetFamily = toolkit::WidgetFamily::systemLarge;
    environment.colorScheme = toolkit::ColorScheme::dark;
    environment.widgetRenderingMode = toolkit::WidgetRenderingMode::vibrant;
    environment.locale = "pl_PL";
    environment.isPreview = true;
    return environment;
}

}  // namespace

TEST(WireCodec, RequestsSurviveTheirTrip) {
    // Each of the three entry kinds appears once, and the catalog request appears both with and
    // without a locale, so an optional field is tested present and absent.
    const Request requests[] = {
        CatalogRequest{}, CatalogRequest{"pl"},
        EntriesRequest{EntriesKind::placeholder, "org.example.weather", {}},
        EntriesRequest{EntriesKind::snapshot, "org.example.weather", darkLargeInPolish()},
        EntriesRequest{EntriesKind::timeline, "org.example.weather", darkLargeInPolish()},
        PressRequest{"org.example.control.refresh"}, RunIntentRequest{"RefreshIntent"}, IntentsRequest{"en"},
    };
    for (const auto& request : requests) {
        // The id is handed over beside the request because it is no part of it, and it comes back
        // beside it too, in read.id.
        const std::string line = encodeRequest(request, 42);
        const ReadRequest read = decodeRequest(line);
        EXPECT_EQ(read.id, 42) << line;
        // Stops here when decoding failed, since the next line dereferences the result.
        ASSERT_TRUE(read.request) << line << ": " << read.request.reason();
        EXPECT_EQ(*read.request, request) << line;
    }
}

TEST(WireCodec, ARequestsFieldOfTheWrongTypeIsRefusedByName) {
    // The id is JSON rather than a number because an id may be a number or a string, and is null
    // when none could be read.
    struct Case {
        const char* line;
        nlohmann::json id;
        const char* reason;
    };
    // The cases go from the outermost field inwards. A nested field is named by its path, so a
    // number under "family" is reported as environment.family. A value of the right type can still
    // be refused: "huge" is a string but no widget family, and "../x" is a string but no locale.
    const Case cases[] = {
        {R"({"id": 1, "request": 3})", 1, "request is a number, not a string"},
        {R"({"id": 1, "request": "timeline"})", 1, "kind is missing, not a string"},
        {R"({"id": 1, "request": "timeline", "kind": ["k"]})", 1, "kind is an array, not a string"},
        {R"({"id": 1, "request": "timeline", "kind": "k", "environment": "dark"})", 1, "environment is a string, not an object"},
        {R"({"id": 1, "request": "timeline", "kind": "k", "environment": {"family": 1}})", 1, "environment.family is a number, not a string"},
        {R"({"id": 1, "request": "timeline", "kind": "k", "environment": {"family": "huge"}})", 1,
         "environment.family is \"huge\", not a widget family"},
        {R"({"id": 1, "request": "timeline", "kind": "k", "environment": {"isPreview": "yes"}})", 1,
         "environment.isPreview is a string, not a truth value"},
        {R"({"id": 1, "request": "timeline", "kind": "k", "environment": {"locale": "../x"}})", 1, "environment.locale is not a locale"},
        {R"({"id": "a", "request": "press", "kind": null})", "a", "kind is null, not a string"},
        {R"({"id": 2, "request": "catalog", "locale": 5})", 2, "locale is a number, not a string"},
        {R"({"request": "catalog"})", nullptr, "the request has no id"},
        {R"([1])", nullptr, "the request is not a JSON object"},
    };
    for (const auto& c : cases) {
        const ReadRequest read = decodeRequest(c.line);
        // The id must be read even when the rest is refused, so that the error can be sent back
        // under it: a press whose kind is null still gives the id "a". The last two cases have no
        // id to give and expect null.
        EXPECT_EQ(read.id, c.id) << c.line;
        ASSERT_FALSE(read.request) << c.line;
        // Looks for the reason inside the message, so the wording around it may change but the
        // field's name and the complaint may not.
        EXPECT_NE(read.request.reason().find(c.reason), std::string::npos) << c.line << ": " << read.request.reason();
    }
}

TEST(WireCodec, RepliesSurviveTheirTrip) {
    // Holds one widget and one control, so both alternatives of a member pass through the codec in
    // a single list.
    const CatalogReply catalog{"/opt/resources",
                               {WidgetMember{"org.example.weather", "Weather", "The sky.",
                                             {toolkit::WidgetFamily::systemSmall, toolkit::WidgetFamily::systemExtraLarge}},
                                ControlMember{"org.example.control", "Refresh", "Refreshes.", {"Refresh", "refresh.icon"}, "RefreshIntent"}}};
    const IntentsReply intents{{IntentDescription{"RefreshIntent", "Refresh", false, {"background", "foreground"}}}};
    // Decoding needs the request as well as the line, because the request decides which shape the
    // reply must have. When decoding fails, the lambda gives back a refusal reading "not decoded",
    // which equals none of the expected replies, so the comparison fails too and nothing empty is
    // dereferenced.
    const auto trip = [](const Request& request, const std::string& line) {
        auto reply = decodeReply(request, nlohmann::json::parse(line));
        EXPECT_TRUE(reply) << line << ": " << reply.reason();
        return reply ? *reply : Reply{Refusal{"not decoded"}};
    };
    EXPECT_EQ(trip(CatalogRequest{}, encodeReply(1, catalog)), Reply{catalog});
    EXPECT_EQ(trip(IntentsRequest{}, encodeReply(1, intents)), Reply{intents});
    EXPECT_EQ(trip(PressRequest{"k"}, encodeReply(1, IntentReply{"RefreshIntent"})), Reply{IntentReply{"RefreshIntent"}});
    // A refusal is itself a reply that decodes: the result holds a Refusal, whereas a line that
    // cannot be read gives an empty result.
    EXPECT_EQ(trip(RunIntentRequest{"k"}, encodeReply(1, Refusal{"unknown intent type"})), Reply{Refusal{"unknown intent type"}});
    // Content and view go in as JSON text and come out as parsed JSON, which is why the expected
    // Entry below is written with objects: the text {"temperature": 11} becomes a field
    // temperature holding 11.
    const std::vector<EntryText> entries{{3.5, R"({"temperature": 11})", R"({"format": "toolkit-view"})"}};
    const Reply timeline = trip(EntriesRequest{}, encodeReply(1, entries, TimelineReloadPolicy::after(foundation::Date{100})));
    EXPECT_EQ(timeline, (Reply{EntriesReply{{Entry{3.5, {{"temperature", 11}}, {{"format", "toolkit-view"}}}},
                                            TimelineReloadPolicy::after(foundation::Date{100})}}));
}

// The host side: a reply of the wrong shape is refused with the first field it could not read, whatever
// the request; the reply to one request is not read as the answer to another.
TEST(WireCodec, AReplysFieldOfTheWrongTypeIsRefusedByName) {
    // The request chooses the shape that the reply is checked against, so the same check can be
    // made for each kind of request.
    struct Case {
        Request request;
        const char* reply;
        const char* reason;
    };
    // List positions in a reason count from 0: with families "systemSmall" and "systemHuge" the
    // second one is wrong, so the reason names members[0].families[1]. The last two replies are
    // well formed in themselves, but carry the field of the other request: "intents" for a press,
    // "intent" for a list of intents.
    const Case cases[] = {
        {CatalogRequest{}, R"({"id": 1, "ok": false, "error": 5})", "error is a number, not a string"},
        {CatalogRequest{}, R"({"id": 1, "ok": "yes"})", "ok is a string, not a truth value"},
        {CatalogRequest{}, R"({"id": 1, "ok": true, "resources": "/r", "members": [{"type": "widget", "kind": "k",
            "displayName": 5, "description": "", "families": []}]})", "members[0].displayName is a number, not a string"},
        {CatalogRequest{}, R"({"id": 1, "ok": true, "resources": "/r", "members": [{"type": "widget", "kind": "k",
            "displayName": "", "description": "", "families": ["systemSmall", "systemHuge"]}]})",
         "members[0].families[1] is \"systemHuge\", not a widget family"},
        {CatalogRequest{}, R"({"id": 1, "ok": true, "resources": "/r", "members": [{"type": "gadget"}]})",
         "members[0].type is \"gadget\", not a widget or a control"},
        {EntriesRequest{}, R"({"id": 1, "ok": true, "entries": [{"date": "now", "view": {}}]})", "entries[0].date is a string, not a number"},
        {EntriesRequest{}, R"({"id": 1, "ok": true, "entries": [{"date": 1}]})", "entries[0].view is missing, not an object"},
        {EntriesRequest{}, R"({"id": 1, "ok": true, "entries": [], "policy": {"type": "soon"}})", "policy.type is \"soon\", not a reload policy"},
        {PressRequest{}, R"({"id": 1, "ok": true, "intents": []})", "intent is missing, not a string"},
        {IntentsRequest{}, R"({"id": 1, "ok": true, "intent": "X"})", "intents is missing, not an array"},
    };
    for (const auto& c : cases) {
        // The text is parsed before decodeReply sees it, so these cases are about shape alone; a
        // typing mistake in the JSON would throw here instead of counting as a refusal.
        const auto reply = decodeReply(c.request, nlohmann::json::parse(c.reply));
        ASSERT_FALSE(reply) << c.reply;
        EXPECT_NE(reply.reason().find(c.reason), std::string::npos) << c.reply << ": " << reply.reason();
    }
}
