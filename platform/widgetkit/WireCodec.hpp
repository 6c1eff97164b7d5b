#pragma once

// The one codec of the wire (WireMessages.hpp): the extension decodes requests and encodes replies with
// it, the host encodes requests and decodes replies. Decoding checks every field's presence and type and
// names the field it refuses ("members[2].displayName is a number, not a string"); it never throws.
// Each message is one line of JSON (without its newline here); text that is not valid UTF-8 is written
// with U+FFFD in its place.

#include "foundation/Result.hpp"
#include "widgetkit/WireMessages.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace widgetkit::wire {

// Requests longer than this are refused without being kept whole.
inline constexpr std::size_t maxRequestLength = 64 * 1024;

// A request's id: a number or a string; null in a reply to a line that could not be read as a request.
using Id = nlohmann::json;

// ---- Requests

// The request type of each kind of entries request on the wire ("timeline"), and its reading.
std::string_view name(EntriesKind type);
std::optional<EntriesKind> entriesKind(std::string_view name);

std::string encodeRequest(const Request& request, const Id& id);

// A request line as the extension reads it: its id whenever the line has a usable one (so that a refusal
// can echo it), and the request or why it cannot be answered.
struct ReadRequest {
    Id id;
    foundation::Result<Request> request;
};
ReadRequest decodeRequest(std::string_view line);

// ---- Replies, as the extension writes them

std::string encodeReply(const Id& id, const Refusal& refusal);
std::string encodeReply(const Id& id, const CatalogReply& reply);
std::string encodeReply(const Id& id, const IntentReply& reply);
std::string encodeReply(const Id& id, const IntentsReply& reply);
// An entries reply whose contents and views are JSON text already: they go into the reply as they are.
struct EntryText {
    double date = 0;
    std::string content;
    std::string view;
};
std::string encodeReply(const Id& id, const std::vector<EntryText>& entries, const std::optional<TimelineReloadPolicy>& policy);

// ---- Replies, as the host reads them

// Replies nesting deeper than this are refused before they are parsed: an entry's view nests as deep as
// the view archive allows (some 150 levels) inside the few levels of the reply itself.
inline constexpr int maxReplyNesting = 256;

// A reply line read as JSON; a failure when it is not JSON or nests deeper than maxReplyNesting.
foundation::Result<nlohmann::json> parseReply(std::string_view line);

// A reply line's id and whether it answers ("ok"), read before anything else: nothing when the line is
// not a JSON object with an "ok" truth value.
struct ReplyHead {
    Id id;
    bool ok = false;
};
foundation::Result<ReplyHead> decodeReplyHead(const nlohmann::json& reply);

// A reply decoded whole as the answer to request, or the extension's refusal. A reply whose fields do
// not decode is a failure naming the first field refused. The reply is taken apart (its views are moved
// out, not copied).
foundation::Result<Reply> decodeReply(const Request& request, nlohmann::json reply);

// The policy part of a timeline reply, and the environment part of an entries request.
nlohmann::json encodePolicy(const TimelineReloadPolicy& policy);
nlohmann::json encodeEnvironment(const toolkit::EnvironmentValues& environment);

}  // namespace widgetkit::wire
