#pragma once

// The messages of the wire between the widget host and an extension. The host starts the extension with
// pipes on its standard input and output and sends it one request per line; the extension answers each
// with one reply line, in order, and ends when its input ends. WireCodec turns these types into lines and
// back; nothing else reads or writes the wire.
//
// Every request carries an id (a number or a string) that its reply echoes; a reply to a line that could
// not be read as a request carries a null id. A reply either answers (the types below) or is a Refusal.

#include "toolkit/view/Environment.hpp"
#include "widgetkit/TimelineReloadPolicy.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace widgetkit::wire {

// ---- Requests

// The extension's widgets and controls, in bundle order, with names in locale (empty: the extension's own).
struct CatalogRequest {
    std::string locale;
    friend bool operator==(const CatalogRequest&, const CatalogRequest&) = default;
};

// What a widget shows: its placeholder entry, the entry to show at once (snapshot; isPreview when the
// host shows its gallery), or its timeline and reload policy. Answered with an EntriesReply.
enum class EntriesKind { placeholder, snapshot, timeline };
struct EntriesRequest {
    EntriesKind type = EntriesKind::timeline;
    std::string kind;  // the widget's kind
    toolkit::EnvironmentValues environment;  // redactPrivacySensitive is the host's own and never sent
    friend bool operator==(const EntriesRequest&, const EntriesRequest&) = default;
};

// Presses a control: the extension runs its action intent. Answered with an IntentReply.
struct PressRequest {
    std::string kind;  // the control's kind
    friend bool operator==(const PressRequest&, const PressRequest&) = default;
};

// Runs an app intent by its type name, as Shortcuts does. Answered with an IntentReply.
struct RunIntentRequest {
    std::string type;
    friend bool operator==(const RunIntentRequest&, const RunIntentRequest&) = default;
};

// The extension's app intents, with titles in locale (empty: the extension's own).
struct IntentsRequest {
    std::string locale;
    friend bool operator==(const IntentsRequest&, const IntentsRequest&) = default;
};

using Request = std::variant<CatalogRequest, EntriesRequest, PressRequest, RunIntentRequest, IntentsRequest>;

// ---- Replies

// The extension could not answer: why, in its words.
struct Refusal {
    std::string error;
    friend bool operator==(const Refusal&, const Refusal&) = default;
};

struct WidgetMember {
    std::string kind;
    std::string displayName;
    std::string description;
    std::vector<toolkit::WidgetFamily> families;  // the families it is offered in
    friend bool operator==(const WidgetMember&, const WidgetMember&) = default;
};

struct ControlLabel {
    std::string title;
    std::string image;  // a named image of the bundle's resources
    friend bool operator==(const ControlLabel&, const ControlLabel&) = default;
};

struct ControlMember {
    std::string kind;
    std::string displayName;
    std::string description;
    ControlLabel label;
    std::string action;  // the type name of the intent a press runs
    friend bool operator==(const ControlMember&, const ControlMember&) = default;
};

using CatalogMember = std::variant<WidgetMember, ControlMember>;

struct CatalogReply {
    std::string resources;  // absolute path of the extension's bundle resources
    std::vector<CatalogMember> members;
    friend bool operator==(const CatalogReply&, const CatalogReply&) = default;
};

// One entry: its date (seconds since 2001), what the provider put in it (its own JSON form) and the
// archive of its view, drawn by the host.
struct Entry {
    double date = 0;
    nlohmann::json content;
    nlohmann::json view;
    friend bool operator==(const Entry&, const Entry&) = default;
};

struct EntriesReply {
    std::vector<Entry> entries;
    std::optional<TimelineReloadPolicy> policy;  // timelines only
    friend bool operator==(const EntriesReply&, const EntriesReply&) = default;
};

// The intent a press or a run-intent request ran.
struct IntentReply {
    std::string intent;
    friend bool operator==(const IntentReply&, const IntentReply&) = default;
};

struct IntentDescription {
    std::string type;
    std::string title;
    bool isDiscoverable = true;
    std::vector<std::string> supportedModes;  // "background", "foreground"
    friend bool operator==(const IntentDescription&, const IntentDescription&) = default;
};

struct IntentsReply {
    std::vector<IntentDescription> intents;
    friend bool operator==(const IntentsReply&, const IntentsReply&) = default;
};

// A reply as the host reads it: the extension's refusal, or the answer its request asks for (a catalog
// request a CatalogReply, an entries request an EntriesReply, a press or run-intent request an
// IntentReply, an intents request an IntentsReply).
using Reply = std::variant<Refusal, CatalogReply, EntriesReply, IntentReply, IntentsReply>;

}  // namespace widgetkit::wire
