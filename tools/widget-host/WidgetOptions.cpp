/*
 * Binds command-line options to a WidgetOptions and turns the result into the environment a widget
 * is asked in. The add functions register options that write straight into the struct during
 * parsing, so it must outlive the parse. The accepted names and the later lookup both come from
 * widgetkit's name functions.
 */
#include "WidgetOptions.hpp"

#include "foundation/LocalizedString.hpp"
#include "widgetkit/EnvironmentNames.hpp"

namespace widgethost {

toolkit::EnvironmentValues WidgetOptions::environment() const {
    toolkit::EnvironmentValues values;
    // The command line has checked each name against the table.
    values.widgetFamily = widgetkit::familyNamed(family).value_or(values.widgetFamily);
    // An unknown name leaves the default already in values.
    values.colorScheme = widgetkit::schemeNamed(scheme).value_or(values.colorScheme);
    values.widgetRenderingMode = widgetkit::modeNamed(mode).value_or(values.widgetRenderingMode);
    values.locale = localeOrTheUsers(locale);
    values.isPreview = preview;
    return values;
}

// An empty locale means that none was given.
std::string localeOrTheUsers(const std::string& locale) {
    return locale.empty() ? foundation::LocalizedString::currentLocale() : locale;
}

CLI::Validator localeTag() {
    // CLI11 takes an empty string from a check as acceptance and other text as the error message.
    return CLI::Validator(
        [](const std::string& value) {
            return foundation::LocalizedString::isValidLocale(value) ? std::string() : std::string("not a locale tag");
        },
        "LOCALE");
}

namespace {

// A check that takes the short names of one kind of the environment's table.
template <class Value>
CLI::Validator oneOf(std::span<const widgetkit::EnvironmentName<Value>> table) {
    // The names are copied into strings of their own, so the check does not point into the table.
    std::vector<std::string> names;
    for (const auto& name : table) names.emplace_back(name.shortName);
    return CLI::IsMember(names);
}

}  // namespace

void addWidgetOptions(CLI::App* command, WidgetOptions& options) {
    command->add_option("KIND", options.kind, "widget kind, e.g. com.brolt.nesk.widget.now")->required();
    command->add_option("--family", options.family, "widget size")->check(oneOf(widgetkit::familyNames()));
    command->add_option("--scheme", options.scheme, "colour scheme")->check(oneOf(widgetkit::schemeNames()));
    command->add_option("--mode", options.mode, "rendering mode")->check(oneOf(widgetkit::modeNames()));
    command->add_option("--locale", options.locale, "locale, e.g. en or pl_PL (default: the user's)")->check(localeTag());
}

// Returns the option so that the caller can attach further rules to it.
CLI::Option* addPreviewFlag(CLI::App* command, WidgetOptions& options) {
    return command->add_flag("--preview", options.preview, "ask as the widget gallery does");
}

void addJSONFlag(CLI::App* command, WidgetOptions& options) {
    command->add_flag("--json", options.json, "print the reply as JSON");
}

}  // namespace widgethost
