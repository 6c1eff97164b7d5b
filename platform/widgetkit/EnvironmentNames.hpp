#pragma once

#include "toolkit/view/Environment.hpp"
#include "widgetkit/TimelineReloadPolicy.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The wire between the widget host and an extension: one JSON object per line on the extension's standard
// input (requests) and standard output (replies). Every request carries an "id" (a number or a string)
// that its reply echoes; a reply to a line that could not be read as a request carries "id": null.
//
// Requests ("request": ...):
//   catalog                                     optional "locale"
//   placeholder | snapshot | timeline           "kind", "environment": {family, colorScheme, renderingMode,
//                                               locale, isPreview}, each optional with the defaults of
//                                               toolkit::EnvironmentValues
//   press                                       "kind" of a control
//   run-intent                                  "type": an intent's type name
//   intents                                     optional "locale"
// Replies: {"id", "ok": true, ...} or {"id", "ok": false, "error": text}.
//   catalog      "resources": absolute path of the bundle resources, "members": [{"type": "widget", "kind",
//                "displayName", "description", "families"} | {"type": "control", "kind", "displayName",
//                "description", "label": {"title", "image"}, "action"}] in bundle order
//   placeholder, snapshot  "entries": [{"date", "content", "view"}]
//   timeline     "entries" and "policy": {"type": "never" | "atEnd"} or {"type": "after", "date"}
//   press, run-intent      "intent": the type name that ran
//   intents      "intents": [{"type", "title", "isDiscoverable", "supportedModes": [...]}]
namespace widgetkit::wire {

// Requests longer than this are refused without being kept whole.
inline constexpr std::size_t maxRequestLength = 64 * 1024;

std::string_view name(toolkit::WidgetFamily family);
std::string_view name(toolkit::ColorScheme scheme);
std::string_view name(toolkit::WidgetRenderingMode mode);
std::optional<toolkit::WidgetFamily> widgetFamily(std::string_view name);
std::optional<toolkit::ColorScheme> colorScheme(std::string_view name);
std::optional<toolkit::WidgetRenderingMode> renderingMode(std::string_view name);

// The environment part of a request. redactPrivacySensitive is the host's own business and never sent.
nlohmann::json encodeEnvironment(const toolkit::EnvironmentValues& environment);
// Nothing when a member has the wrong type or an unknown value.
std::optional<toolkit::EnvironmentValues> decodeEnvironment(const nlohmann::json& object);

nlohmann::json encodePolicy(const TimelineReloadPolicy& policy);
std::optional<TimelineReloadPolicy> decodePolicy(const nlohmann::json& object);

}  // namespace widgetkit::wire
