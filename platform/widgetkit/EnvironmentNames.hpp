#pragma once

// The one table of the environment's names: every widget family, colour scheme and rendering mode of the
// platform, each with the name the wire gives it ("systemLarge") and the short name a person gives it on
// a command line, the page or the desktop file ("large").

#include "toolkit/view/Environment.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace widgetkit {

template <class Value>
struct EnvironmentName {
    Value value;
    std::string_view wire;
    std::string_view shortName;
};

std::span<const EnvironmentName<toolkit::WidgetFamily>> familyNames();
std::span<const EnvironmentName<toolkit::ColorScheme>> schemeNames();
std::span<const EnvironmentName<toolkit::WidgetRenderingMode>> modeNames();

// The short names, and their readings (nothing for a name not in the table).
std::string_view shortName(toolkit::WidgetFamily family);
std::string_view shortName(toolkit::ColorScheme scheme);
std::string_view shortName(toolkit::WidgetRenderingMode mode);
std::optional<toolkit::WidgetFamily> familyNamed(std::string_view shortName);
std::optional<toolkit::ColorScheme> schemeNamed(std::string_view shortName);
std::optional<toolkit::WidgetRenderingMode> modeNamed(std::string_view shortName);
// The short names of a kind, for messages: "small, medium, large or extra-large".
std::string familyChoices();
std::string schemeChoices();
std::string modeChoices();

namespace wire {

// The wire's names, and their readings.
std::string_view name(toolkit::WidgetFamily family);
std::string_view name(toolkit::ColorScheme scheme);
std::string_view name(toolkit::WidgetRenderingMode mode);
std::optional<toolkit::WidgetFamily> widgetFamily(std::string_view name);
std::optional<toolkit::ColorScheme> colorScheme(std::string_view name);
std::optional<toolkit::WidgetRenderingMode> renderingMode(std::string_view name);

}  // namespace wire
}  // namespace widgetkit
