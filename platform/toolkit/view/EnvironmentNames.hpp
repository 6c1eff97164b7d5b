#pragma once

// The one table of the environment's names: every widget family, colour scheme and rendering mode of the
// platform, each with the name the wire gives it ("systemLarge") and the short name a person gives it on
// a command line, the page or the desktop file ("large").

#include "toolkit/view/Environment.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace toolkit {

template <class Value>
struct EnvironmentName {
    Value value;
    std::string_view wire;
    std::string_view shortName;
};

std::span<const EnvironmentName<WidgetFamily>> familyNames();
std::span<const EnvironmentName<ColorScheme>> schemeNames();
std::span<const EnvironmentName<WidgetRenderingMode>> modeNames();

// The short names, and their readings (nothing for a name not in the table).
std::string_view shortName(WidgetFamily family);
std::string_view shortName(ColorScheme scheme);
std::string_view shortName(WidgetRenderingMode mode);
std::optional<WidgetFamily> familyNamed(std::string_view shortName);
std::optional<ColorScheme> schemeNamed(std::string_view shortName);
std::optional<WidgetRenderingMode> modeNamed(std::string_view shortName);
// The short names of a kind, for messages: "small, medium, large or extra-large".
std::string familyChoices();
std::string schemeChoices();
std::string modeChoices();

namespace wire {

// The wire's names, and their readings.
std::string_view name(WidgetFamily family);
std::string_view name(ColorScheme scheme);
std::string_view name(WidgetRenderingMode mode);
std::optional<WidgetFamily> widgetFamily(std::string_view name);
std::optional<ColorScheme> colorScheme(std::string_view name);
std::optional<WidgetRenderingMode> renderingMode(std::string_view name);

}  // namespace wire
}  // namespace toolkit
