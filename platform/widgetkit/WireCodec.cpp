/*
 * Converts the requests and replies of the widget protocol to JSON text and back. Encoding builds
 * a JSON value, or writes entries directly as text, and adds the request's id. Decoding walks the
 * parsed tree through small typed readers that carry the path of the current field; a wrong value
 * throws Refused, which becomes a Failure. A reply goes through parseReply and then decodeReply,
 * which needs the request because the reply does not say which body it holds. Readers move text
 * out of the tree, so a tree is decoded once.
 */
#include "widgetkit/WireCodec.hpp"

#include "foundation/LocalizedString.hpp"
#include "toolkit/archive/JSONNesting.hpp"
#include "toolkit/archive/JSONWriter.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <utility>

namespace widgetkit::wire {
namespace {

using nlohmann::json;

// A field that does not decode: the reason names it. Thrown inside this file only, and caught at the top
// of each decode.
struct Refused {
    std::string reason;
};

// How a JSON value's type is named in a reason; an absent member is "missing".
std::string describe(const std::string& path, const json* value) {
    if (value == nullptr) return path + " is missing";
    switch (value->type()) {
        case json::value_t::null: return path + " is null";
        case json::value_t::object: return path + " is an object";
        case json::value_t::array: return path + " is an array";
        case json::value_t::string: return path + " is a string";
        case json::value_t::boolean: return path + " is a truth value";
        case json::value_t::number_integer:
        // The parser picks one of three number types by how the number is written, such as -1, 1
        // or 1.0; a reason does not tell them apart.
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return path + " is a number";
        default: return path + " is unreadable";
    }
}

// Joins what was found with what was wanted: a string at entries[2].date gives "entries[2].date is
// a string, not a number".
[[noreturn]] void refuse(const std::string& path, const json* value, const char* expected) {
    throw Refused{describe(path, value) + ", not " + expected};
}

// An empty path stands for the top level and adds no dot: "kind" under "" stays "kind", while
// under "members[0]" it becomes "members[0].kind".
std::string at(const std::string& path, std::string_view key) { return path.empty() ? std::string(key) : path + "." + std::string(key); }
std::string at(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

// The member key of object (which the caller has checked is an object); null when absent.
json* member(json& object, std::string_view key) {
    // The pointer refers into the tree, so it holds only as long as the tree lives and this member
    // is not removed.
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Takes a pointer so that the result of member() can be passed straight in: an absent member is
// refused here as missing, and callers need no check of their own. The other readers follow the
// same pattern.
json& object(json* value, const std::string& path) {
    if (value == nullptr || !value->is_object()) refuse(path, value, "an object");
    return *value;
}

json& array(json* value, const std::string& path) {
    if (value == nullptr || !value->is_array()) refuse(path, value, "an array");
    return *value;
}

std::string string(json* value, const std::string& path) {
    if (value == nullptr || !value->is_string()) refuse(path, value, "a string");
    // Moves the text out instead of copying it, which leaves the node without its text; a second
    // read of the same member would not see the original value.
    return std::move(value->get_ref<std::string&>());
}

std::string stringMember(json& parent, std::string_view key, const std::string& path) { return string(member(parent, key), at(path, key)); }

// Reads each item of the array member key of parent, an object, with read(item, path).
template <class Read>
void eachObject(json& parent, std::string_view key, Read read) {
    // The key alone serves as the path, so reasons are right only for lists at the top level of a
    // message.
    const std::string listPath(key);
    json& list = array(member(parent, key), listPath);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = at(listPath, i);
        // The item is checked to be an object before read sees it, so read may call member() on it
        // at once.
        read(object(&list[i], path), path);
    }
}

// An optional string member: empty when absent.
std::string optionalString(json& parent, std::string_view key, const std::string& path) {
    json* value = member(parent, key);
    // Only absence gives the empty string. A member that is present but null is still refused, as
    // "is null, not a string".
    return value == nullptr ? std::string() : string(value, at(path, key));
}

bool boolean(json* value, const std::string& path) {
    // Strict: 0, 1 and "true" are refused, not converted.
    if (value == nullptr || !value->is_boolean()) refuse(path, value, "a truth value");
    return value->get<bool>();
}

double number(json* value, const std::string& path) {
    if (value == nullptr || !value->is_number()) refuse(path, value, "a number");
    // Whole numbers are accepted too and widened to double, so a date may be written as 5 or 5.0.
    return value->get<double>();
}

// Reads a string and maps it to a T with parse, whose result must test false for an unknown name.
// The two failures read differently: a wrong JSON type is refused by string(), an unknown name is
// quoted in the reason.
template <class T, class Parse>
T named(json* value, const std::string& path, Parse parse, const char* what) {
    const std::string text = string(value, path);
    const auto parsed = parse(text);
    if (!parsed) throw Refused{path + " is \"" + text + "\", not " + what};
    return *parsed;
}

toolkit::WidgetFamily family(json* value, const std::string& path) {
    return named<toolkit::WidgetFamily>(value, path, toolkit::wire::widgetFamily, "a widget family");
}

// Starts from the default values and overwrites only the members that are present, so a sender may
// leave out any of them. A missing or null environment as a whole means all defaults, but a null
// member inside it is refused by its reader. Unknown members are ignored.
toolkit::EnvironmentValues environment(json* value, const std::string& path) {
    toolkit::EnvironmentValues environment;
    if (value == nullptr || value->is_null()) return environment;
    json& values = object(value, path);
    if (json* v = member(values, "family")) environment.widgetFamily = family(v, at(path, "family"));
    if (json* v = member(values, "colorScheme"))
        environment.colorScheme = named<toolkit::ColorScheme>(v, at(path, "colorScheme"), toolkit::wire::colorScheme, "a colour scheme");
    if (json* v = member(values, "renderingMode"))
        environment.widgetRenderingMode =
            named<toolkit::WidgetRenderingMode>(v, at(path, "renderingMode"), toolkit::wire::renderingMode, "a rendering mode");
    if (json* v = member(values, "locale")) {
        environment.locale = string(v, at(path, "locale"));
        // The text has the right JSON type at this point, so the reason speaks of its content
        // only.
        if (!foundation::LocalizedString::isValidLocale(environment.locale)) throw Refused{at(path, "locale") + " is not a locale"};
    }
    if (json* v = member(values, "isPreview")) environment.isPreview = boolean(v, at(path, "isPreview"));
    return environment;
}

// The inverse of encodePolicy. A date is required for "after" and not looked at for the other
// types.
TimelineReloadPolicy policy(json* value, const std::string& path) {
    json& p = object(value, path);
    const std::string type = stringMember(p, "type", path);
    if (type == "never") return TimelineReloadPolicy::never();
    if (type == "atEnd") return TimelineReloadPolicy::atEnd();
    if (type == "after") return TimelineReloadPolicy::after(foundation::Date{number(member(p, "date"), at(path, "date"))});
    throw Refused{at(path, "type") + " is \"" + type + "\", not a reload policy"};
}

std::string locale(json& request) {
    std::string text = optionalString(request, "locale", "");
    // An empty locale counts as none given and skips the validity check, which matches
    // encodeRequest leaving an empty locale out.
    if (!text.empty() && !foundation::LocalizedString::isValidLocale(text)) throw Refused{"locale is not a locale"};
    return text;
}

// A reply's text: text that is not valid UTF-8 is written with U+FFFD in its place.
std::string text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The members that each successful reply built as a JSON value starts with; the caller adds its
// body to the result.
json head(const Id& id) { return {{"id", id}, {"ok", true}}; }

// Decodes a reply with decodeBody, or its refusal; any field refused is a failure naming it.
template <class Body>
foundation::Result<Reply> decodeAnswer(json& reply, Body decodeBody) {
    // Two handlers are needed because Refused does not derive from std::exception; the second one
    // catches what the libraries throw.
    try {
        object(&reply, "the reply");
        // A reply with ok set to false is a well-formed answer, so it comes back as a Refusal
        // inside a successful result. Failure is kept for replies that cannot be decoded.
        if (!boolean(member(reply, "ok"), "ok")) return Reply{Refusal{stringMember(reply, "error", "")}};
        return Reply{decodeBody(reply)};
    } catch (const Refused& refused) {
        return foundation::Failure{refused.reason};
    } catch (const std::exception& error) {
        return foundation::Failure{std::string("an unreadable reply: ") + error.what()};
    }
}

// Every member must decode, since one bad field throws and drops the whole catalog. Only an
// unknown type is reported by its value, for example "members[1].type is "tile", not a widget or a
// control".
CatalogReply catalogReply(json& r) {
    CatalogReply catalog;
    catalog.resources = stringMember(r, "resources", "");
    eachObject(r, "members", [&](json& m, const std::string& path) {
        const std::string type = stringMember(m, "type", path);
        if (type == "widget") {
            WidgetMember widget{stringMember(m, "kind", path), stringMember(m, "displayName", path), stringMember(m, "description", path), {}};
            const std::string familiesPath = at(path, "families");
            json& families = array(member(m, "families"), familiesPath);
            // The index goes into the path, so a bad third family of the first member is named
            // members[0].families[2].
            for (std::size_t f = 0; f < families.size(); ++f) widget.families.push_back(family(&families[f], at(familiesPath, f)));
            catalog.members.emplace_back(std::move(widget));
        } else if (type == "control") {
            const std::string labelPath = at(path, "label");
            // The label is nested, so its fields are read with its own path and show up as
            // members[0].label.title.
            json& label = object(member(m, "label"), labelPath);
            catalog.members.emplace_back(ControlMember{stringMember(m, "kind", path), stringMember(m, "displayName", path),
                                                       stringMember(m, "description", path),
                                                       {stringMember(label, "title", labelPath), stringMember(label, "image", labelPath)},
                                                       stringMember(m, "action", path)});
        } else {
            throw Refused{at(path, "type") + " is \"" + type + "\", not a widget or a control"};
        }
    });
    return catalog;
}

EntriesReply entriesReply(json& r) {
    EntriesReply entries;
    eachObject(r, "entries", [&](json& e, const std::string& path) {
        Entry entry;
        entry.date = number(member(e, "date"), at(path, "date"));
        // Content may be absent, in which case the entry keeps its initial value, and it may be of
        // any JSON type. It is moved over without being looked into.
        if (json* content = member(e, "content")) entry.content = std::move(*content);
        // The view is required and must be an object, but its inside is not decoded here; the
        // subtree is moved out whole to avoid copying it.
        entry.view = std::move(object(member(e, "view"), at(path, "view")));
        entries.entries.push_back(std::move(entry));
    });
    // Optional, as the encoder leaves the policy out when it has none. If present it must be a
    // valid policy object; null is refused.
    if (json* p = member(r, "policy")) entries.policy = policy(p, "policy");
    return entries;
}

IntentReply intentReply(json& r) { return IntentReply{stringMember(r, "intent", "")}; }

IntentsReply intentsReply(json& r) {
    IntentsReply intents;
    eachObject(r, "intents", [&](json& item, const std::string& path) {
        IntentDescription intent;
        intent.type = stringMember(item, "type", path);
        intent.title = stringMember(item, "title", path);
        // Required like the other fields of an intent: a missing flag is refused and does not
        // count as false.
        intent.isDiscoverable = boolean(member(item, "isDiscoverable"), at(path, "isDiscoverable"));
        const std::string modesPath = at(path, "supportedModes");
        json& modes = array(member(item, "supportedModes"), modesPath);
        for (std::size_t m = 0; m < modes.size(); ++m) intent.supportedModes.push_back(string(&modes[m], at(modesPath, m)));
        intents.intents.push_back(std::move(intent));
    });
    return intents;
}

// The body decoder of the reply to each request.
auto bodyDecoder(const CatalogRequest&) { return catalogReply; }
// Overload resolution on the request's type picks the decoder at compile time, so a new request
// type does not compile in decodeReply until it has an overload here.
auto bodyDecoder(const EntriesRequest&) { return entriesReply; }
// Pressing a control and running an intent are both answered with an intent, hence the shared
// decoder.
auto bodyDecoder(const PressRequest&) { return intentReply; }
auto bodyDecoder(const RunIntentRequest&) { return intentReply; }
auto bodyDecoder(const IntentsRequest&) { return intentsReply; }

}  // namespace

std::string_view name(EntriesKind type) {
    switch (type) {
        case EntriesKind::placeholder: return "placeholder";
        case EntriesKind::snapshot: return "snapshot";
        case EntriesKind::timeline: return "timeline";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one is not handled.
    return "timeline";
}

std::optional<EntriesKind> entriesKind(std::string_view text) {
    // Searches through name(), so each spelling is written in one place. A new kind has to be
    // added to this list too, or its name will not be recognised.
    for (const auto type : {EntriesKind::placeholder, EntriesKind::snapshot, EntriesKind::timeline})
        if (name(type) == text) return type;
    return std::nullopt;
}

// Writes all five members, defaults included, under the keys that environment() reads, so the
// receiver's own defaults do not come into play.
nlohmann::json encodeEnvironment(const toolkit::EnvironmentValues& environment) {
    return {{"family", toolkit::wire::name(environment.widgetFamily)},
            {"colorScheme", toolkit::wire::name(environment.colorScheme)},
            {"renderingMode", toolkit::wire::name(environment.widgetRenderingMode)},
            {"locale", environment.locale},
            {"isPreview", environment.isPreview}};
}

nlohmann::json encodePolicy(const TimelineReloadPolicy& policy) {
    switch (policy.kind) {
        case TimelineReloadPolicy::Kind::never: return {{"type", "never"}};
        case TimelineReloadPolicy::Kind::atEnd: return {{"type", "atEnd"}};
        case TimelineReloadPolicy::Kind::after: return {{"type", "after"}, {"date", policy.date.timeIntervalSinceReferenceDate}};
    }
    // Reached only by a kind outside the enumerators.
    return {{"type", "atEnd"}};
}

// The explicit json return type gives every branch of the visitor the same type, which std::visit
// requires. For example, a CatalogRequest with locale "de" and id 3 gives
// {"id":3,"locale":"de","request":"catalog"}.
std::string encodeRequest(const Request& request, const Id& id) {
    json line = std::visit(
        [](const auto& r) -> json {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, CatalogRequest> || std::is_same_v<R, IntentsRequest>) {
                json j{{"request", std::is_same_v<R, CatalogRequest> ? "catalog" : "intents"}};
                // Left out when empty, which the decoder reads as no locale given.
                if (!r.locale.empty()) j["locale"] = r.locale;
                return j;
            } else if constexpr (std::is_same_v<R, EntriesRequest>) {
                return {{"request", name(r.type)}, {"kind", r.kind}, {"environment", encodeEnvironment(r.environment)}};
            } else if constexpr (std::is_same_v<R, PressRequest>) {
                return {{"request", "press"}, {"kind", r.kind}};
            } else {
                return {{"request", "run-intent"}, {"type", r.type}};
            }
        },
        request);
    // Added after the visit, since the id is common to all requests.
    line["id"] = id;
    // The dump has no indentation and escapes line breaks inside strings, so the result is one
    // line.
    return text(line);
}

// Checks the id before anything else in the object. Failures found before the id is known return a
// null id; later ones carry it, so that the refusal can be matched to its request.
ReadRequest decodeRequest(std::string_view line) {
    // With exceptions off, a syntax error gives a discarded value, which must be tested before any
    // other use.
    json request = json::parse(line, nullptr, /*allow_exceptions*/ false);
    if (request.is_discarded()) return {nullptr, foundation::Failure{"the request is not JSON"}};
    if (!request.is_object()) return {nullptr, foundation::Failure{"the request is not a JSON object"}};
    const json* id = member(request, "id");
    if (id == nullptr || !(id->is_number() || id->is_string()))
        return {nullptr, foundation::Failure{"the request has no id (a number or a string)"}};
    // The id is copied first; each path below then replaces the result with a request or a
    // failure.
    ReadRequest read{*id, foundation::Failure{""}};
    try {
        const std::string type = stringMember(request, "request", "");
        if (type == "catalog") {
            read.request = Request{CatalogRequest{locale(request)}};
        } else if (type == "intents") {
            read.request = Request{IntentsRequest{locale(request)}};
        } else if (const auto kind = entriesKind(type)) {
            EntriesRequest entries;
            // The three entry kinds are request names of their own: "snapshot" arrives here as an
            // EntriesRequest of type snapshot.
            entries.type = *kind;
            entries.kind = stringMember(request, "kind", "");
            entries.environment = environment(member(request, "environment"), "environment");
            read.request = Request{std::move(entries)};
        } else if (type == "press") {
            read.request = Request{PressRequest{stringMember(request, "kind", "")}};
        } else if (type == "run-intent") {
            read.request = Request{RunIntentRequest{stringMember(request, "type", "")}};
        } else {
            read.request = foundation::Failure{"unknown request type"};
        }
    } catch (const Refused& refused) {
        // Only the result is replaced, so the id read above stays in place.
        read.request = foundation::Failure{refused.reason};
    }
    return read;
}

// The error text lands in the member that decodeAnswer reads when ok is false.
std::string encodeReply(const Id& id, const Refusal& refusal) { return text({{"id", id}, {"ok", false}, {"error", refusal.error}}); }

// Writes the keys that catalogReply requires, so the two must change together. Empty texts and
// lists are written as well, because the decoder refuses missing members.
std::string encodeReply(const Id& id, const CatalogReply& reply) {
    json members = json::array();
    for (const CatalogMember& member : reply.members) {
        if (const auto* widget = std::get_if<WidgetMember>(&member)) {
            json families = json::array();
            for (const auto family : widget->families) families.push_back(toolkit::wire::name(family));
            members.push_back({{"type", "widget"},
                               {"kind", widget->kind},
                               {"displayName", widget->displayName},
                               {"description", widget->description},
                               {"families", std::move(families)}});
        } else {
            // A member that is not a widget must be a control here; std::get would throw for
            // another alternative.
            const auto& control = std::get<ControlMember>(member);
            members.push_back({{"type", "control"},
                               {"kind", control.kind},
                               {"displayName", control.displayName},
                               {"description", control.description},
                               {"label", {{"title", control.label.title}, {"image", control.label.image}}},
                               {"action", control.action}});
        }
    }
    json line = head(id);
    line["resources"] = reply.resources;
    line["members"] = std::move(members);
    return text(line);
}

std::string encodeReply(const Id& id, const IntentReply& reply) {
    json line = head(id);
    line["intent"] = reply.intent;
    return text(line);
}

std::string encodeReply(const Id& id, const IntentsReply& reply) {
    json intents = json::array();
    for (const IntentDescription& intent : reply.intents)
        intents.push_back({{"type", intent.type},
                           {"title", intent.title},
                           {"isDiscoverable", intent.isDiscoverable},
                           {"supportedModes", intent.supportedModes}});
    json line = head(id);
    line["intents"] = std::move(intents);
    return text(line);
}

// Writes text directly because content and view arrive as finished JSON text: they are inserted
// unchanged, without being parsed again. Each must therefore be one complete JSON value, or the
// whole reply becomes unreadable. The view must also be an object for entriesReply to accept it.
std::string encodeReply(const Id& id, const std::vector<EntryText>& entries, const std::optional<TimelineReloadPolicy>& policy) {
    toolkit::JSONWriter reply;
    reply.beginObject();
    // The id may be a number or a string, so it is dumped as JSON, which adds quotes where they
    // are needed.
    reply.key("id"), reply.raw(text(id));
    reply.key("ok"), reply.boolean(true);
    reply.key("entries");
    reply.beginArray();
    for (const EntryText& entry : entries) {
        reply.beginObject();
        reply.key("date"), reply.number(entry.date);
        reply.key("content"), reply.raw(entry.content);
        reply.key("view"), reply.raw(entry.view);
        reply.endObject();
    }
    reply.endArray();
    // Without a policy the member is absent, not null, because the decoder would refuse null.
    if (policy) reply.key("policy"), reply.raw(text(encodePolicy(*policy)));
    reply.endObject();
    return reply.take();
}

foundation::Result<nlohmann::json> parseReply(std::string_view line) {
    // Runs on the raw text before parsing, so a reply that is nested too deeply is turned away
    // before a tree is built for it.
    if (toolkit::jsonNestingExceeds(line, maxReplyNesting))
        return foundation::Failure{"a reply nesting deeper than " + std::to_string(maxReplyNesting) + " levels"};
    json reply = json::parse(line, nullptr, /*allow_exceptions*/ false);
    if (reply.is_discarded()) return foundation::Failure{"a reply that is not JSON"};
    return reply;
}

// Reads only the id and the outcome, so a reply can be matched to its request before its body is
// decoded. A missing id is tolerated and gives a default Id; a missing or non-boolean ok is a
// failure.
foundation::Result<ReplyHead> decodeReplyHead(const nlohmann::json& reply) {
    if (!reply.is_object()) return foundation::Failure{"a reply that is not a JSON object"};
    const auto ok = reply.find("ok");
    if (ok == reply.end() || !ok->is_boolean()) return foundation::Failure{"a reply without \"ok\""};
    const auto id = reply.find("id");
    return ReplyHead{id == reply.end() ? Id() : *id, ok->get<bool>()};
}

// Takes the reply by value because the decoders move strings and subtrees out of it. A caller that
// still needs the tree must pass a copy.
foundation::Result<Reply> decodeReply(const Request& request, nlohmann::json reply) {
    return std::visit([&](const auto& asked) { return decodeAnswer(reply, bodyDecoder(asked)); }, request);
}

}  // namespace widgetkit::wire
