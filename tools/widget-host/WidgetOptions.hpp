#pragma once

#include "toolkit/view/Environment.hpp"

#include <CLI/CLI.hpp>

#include <string>

namespace widgethost {

// What a person says about the widget a command is for: its kind and the environment to ask in.
struct WidgetOptions {
    std::string kind;
    std::string family = "small";
    std::string scheme = "light";
    std::string mode = "full-color";
    std::string locale;
    bool preview = false;
    bool json = false;

    // The environment these options describe; the locale defaults to the user's.
    toolkit::EnvironmentValues environment() const;
};

// Adds KIND and the environment options (--family, --scheme, --mode, --locale, and --preview when asked).
void addWidgetOptions(CLI::App* command, WidgetOptions& options, bool withPreview);
// A check for --locale options: accepts a plain language tag such as en or pl_PL.
CLI::Validator localeTag();

}  // namespace widgethost
