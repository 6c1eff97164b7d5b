/*
 * Turns what the command line says about a widget into toolkit environment values, and registers
 * the options that fill those fields. The toolkit's name tables serve both ends: the option
 * functions offer the short names as the choices, and environment() looks the chosen names up
 * again.
 */
#include "WidgetOptions.hpp"

#include "foundation/LocalizedString.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

namespace widgethost {

toolkit::EnvironmentValues WidgetOptions::environment() const {
    // A name that is not found leaves the default of EnvironmentValues in place instead of
    // failing.
    toolkit::EnvironmentValues values;
    // The command line has checked each name against the table.
    values.widgetFamily = toolkit::familyNamed(family).value_or(values.widgetFamily);
    values.colorScheme = toolkit::schemeNamed(scheme).value_or(values.colorScheme);
    values.widgetRenderingMode = toolkit::modeNamed(mode).value_or(values.widgetRenderingMode);
    values.locale = localeOrTheUsers(locale);
    values.isPreview = preview;
    return values;
}

std::string localeOrTheUsers(const std::string& locale) {
    return locale.empty() ? foundation::LocalizedString::currentLocale() : locale;
}

void addLocaleOption(tools::Command& command, std::string& locale, std::string help) {
    // The check returns the complaint, and an empty string means the value is accepted: pl_PL
    // passes if isValidLocale takes it, otherwise "not a locale tag" is reported.
    command.option("--locale", locale, std::move(help))
        .check([](const std::string& value) { return foundation::LocalizedString::isValidLocale(value) ? std::string() : "not a locale tag"; },
               "LOCALE");
}

namespace {

// The short names of one kind of the environment's table.
template <class Value>
std::vector<std::string> shortNames(std::span<const toolkit::EnvironmentName<Value>> table) {
    // The strings keep the table's order, so the choices are passed on in that order too.
    std::vector<std::string> names;
    for (const auto& name : table) names.emplace_back(name.shortName);
    return names;
}

}  // namespace

// Only KIND is required; the other fields start with values from WidgetOptions, such as the light
// scheme. --preview and --json are left to the commands that add them.
void addWidgetOptions(tools::Command& command, WidgetOptions& options) {
    command.positional("KIND", options.kind, "widget kind, e.g. com.brolt.nesk.widget.now").required();
    addFamilyOption(command, options.family, "widget size");
    command.option("--scheme", options.scheme, "colour scheme").oneOf(shortNames(toolkit::schemeNames()));
    command.option("--mode", options.mode, "rendering mode").oneOf(shortNames(toolkit::modeNames()));
    addLocaleOption(command, options.locale, "locale, e.g. en or pl_PL (default: the user's)");
}

// Returns the option so that a caller can set more on it; addWidgetOptions has no need to.
tools::Option& addFamilyOption(tools::Command& command, std::string& family, std::string help) {
    return command.option("--family", family, std::move(help)).oneOf(shortNames(toolkit::familyNames()));
}

void addPreviewFlag(tools::Command& command, WidgetOptions& options) {
    command.flag("--preview", options.preview, "ask as the widget gallery does");
}

void addJSONFlag(tools::Command& command, WidgetOptions& options) { command.flag("--json", options.json, "print the reply as JSON"); }

}  // namespace widgethost
