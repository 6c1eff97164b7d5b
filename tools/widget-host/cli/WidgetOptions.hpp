#pragma once

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include "CommandLine.hpp"

#include <string>

namespace widgethost {

// What a person says about the widget a command is for: its kind and the environment to ask in.
struct WidgetOptions {
    std::string kind;
    // Short names of the environment's table (toolkit/view/EnvironmentNames.hpp).
    std::string family{toolkit::shortName(toolkit::WidgetFamily::systemSmall)};
    std::string scheme{toolkit::shortName(toolkit::ColorScheme::light)};
    std::string mode{toolkit::shortName(toolkit::WidgetRenderingMode::fullColor)};
    std::string locale;
    bool preview = false;
    bool json = false;

    // The environment these options describe; the locale defaults to the user's.
    toolkit::EnvironmentValues environment() const;
};

// Each command takes exactly the options it honours: every widget command KIND and the environment
// options (--family, --scheme, --mode, --locale); the flags below only where the command acts on them.
void addWidgetOptions(tools::Command& command, WidgetOptions& options);
// --family: one of the families' short names (small, medium, ...).
tools::Option& addFamilyOption(tools::Command& command, std::string& family, std::string help);
// --preview: ask as the widget gallery does (only a snapshot request reads it).
void addPreviewFlag(tools::Command& command, WidgetOptions& options);
// --json: print the reply as JSON.
void addJSONFlag(tools::Command& command, WidgetOptions& options);
// The locale a command asks in: the one given, or else the user's.
std::string localeOrTheUsers(const std::string& locale);
// Adds a --locale option: a plain language tag such as en or pl_PL.
void addLocaleOption(tools::Command& command, std::string& locale, std::string help);

}  // namespace widgethost
