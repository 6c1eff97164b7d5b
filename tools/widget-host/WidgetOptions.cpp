#include "WidgetOptions.hpp"

#include "foundation/LocalizedString.hpp"
#include "widgetkit/Wire.hpp"

namespace widgethost {

toolkit::EnvironmentValues WidgetOptions::environment() const {
    toolkit::EnvironmentValues values;
    values.widgetFamily = family == "medium" ? toolkit::WidgetFamily::systemMedium : toolkit::WidgetFamily::systemSmall;
    values.colorScheme = *widgetkit::wire::colorScheme(scheme);
    values.widgetRenderingMode = mode == "accented"  ? toolkit::WidgetRenderingMode::accented
                                 : mode == "vibrant" ? toolkit::WidgetRenderingMode::vibrant
                                                     : toolkit::WidgetRenderingMode::fullColor;
    values.locale = localeOrTheUsers(locale);
    values.isPreview = preview;
    return values;
}

std::string localeOrTheUsers(const std::string& locale) {
    return locale.empty() ? foundation::LocalizedString::currentLocale() : locale;
}

CLI::Validator localeTag() {
    return CLI::Validator(
        [](const std::string& value) {
            return foundation::LocalizedString::isValidLocale(value) ? std::string() : std::string("not a locale tag");
        },
        "LOCALE");
}

void addWidgetOptions(CLI::App* command, WidgetOptions& options) {
    command->add_option("KIND", options.kind, "widget kind, e.g. com.brolt.nesk.widget.now")->required();
    command->add_option("--family", options.family, "widget size")->check(CLI::IsMember({"small", "medium"}));
    command->add_option("--scheme", options.scheme, "colour scheme")->check(CLI::IsMember({"light", "dark"}));
    command->add_option("--mode", options.mode, "rendering mode")->check(CLI::IsMember({"full-color", "accented", "vibrant"}));
    command->add_option("--locale", options.locale, "locale, e.g. en or pl_PL (default: the user's)")->check(localeTag());
}

CLI::Option* addPreviewFlag(CLI::App* command, WidgetOptions& options) {
    return command->add_flag("--preview", options.preview, "ask as the widget gallery does");
}

void addJSONFlag(CLI::App* command, WidgetOptions& options) {
    command->add_flag("--json", options.json, "print the reply as JSON");
}

}  // namespace widgethost
