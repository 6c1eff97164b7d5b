/*
 * Translates environment values and timeline reload policies between their C++ types and the JSON
 * exchanged with the host. Encoding turns each enumerator into its wire name; decoding runs the
 * same name functions over a list of enumerators to find the match, so the spellings are written
 * once. Decoding is strict about what is present and lenient about what is absent from an
 * environment: a missing key keeps its default, while a wrong type or unknown name rejects the
 * whole object.
 */
#include "widgetkit/Wire.hpp"

#include "foundation/LocalizedString.hpp"

namespace widgetkit::wire {

using toolkit::ColorScheme;
using toolkit::WidgetFamily;
using toolkit::WidgetRenderingMode;

std::string_view name(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "systemSmall";
        case WidgetFamily::systemMedium: return "systemMedium";
        case WidgetFamily::systemLarge: return "systemLarge";
        case WidgetFamily::systemExtraLarge: return "systemExtraLarge";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new family lacks a case.
    return "systemSmall";
}

std::string_view name(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

std::string_view name(WidgetRenderingMode mode) {
    switch (mode) {
        case WidgetRenderingMode::fullColor: return "fullColor";
        case WidgetRenderingMode::accented: return "accented";
        case WidgetRenderingMode::vibrant: return "vibrant";
    }
    return "fullColor";
}

// Inverts name() by trying each family in turn, with exact, case-sensitive comparison. A new
// family must join this list as well as the switch above, or it could be written but not read
// back.
std::optional<WidgetFamily> widgetFamily(std::string_view text) {
    for (auto f : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
                   WidgetFamily::systemExtraLarge})
        if (name(f) == text) return f;
    return std::nullopt;
}

std::optional<ColorScheme> colorScheme(std::string_view text) {
    for (auto s : {ColorScheme::light, ColorScheme::dark})
        if (name(s) == text) return s;
    return std::nullopt;
}

std::optional<WidgetRenderingMode> renderingMode(std::string_view text) {
    for (auto m : {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented, WidgetRenderingMode::vibrant})
        if (name(m) == text) return m;
    return std::nullopt;
}

nlohmann::json encodeEnvironment(const toolkit::EnvironmentValues& environment) {
    return {{"family", name(environment.widgetFamily)},
            {"colorScheme", name(environment.colorScheme)},
            {"renderingMode", name(environment.widgetRenderingMode)},
            {"locale", environment.locale},
            {"isPreview", environment.isPreview}};
}

namespace {

// Reads one optional enum field. True means the caller may go on: either the key was absent and
// out is untouched, or its name was recognised and stored. A JSON null under the key is not a
// string, so it counts as malformed, not absent.
template <class T, class Parse>
bool readEnum(const nlohmann::json& object, const char* key, T& out, Parse parse) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    const auto value = parse(it->template get_ref<const std::string&>());
    if (!value) return false;
    out = *value;
    return true;
}

}  // namespace

std::optional<toolkit::EnvironmentValues> decodeEnvironment(const nlohmann::json& object) {
    toolkit::EnvironmentValues environment;
    // A null environment means all defaults, the same result as an empty object.
    if (object.is_null()) return environment;
    if (!object.is_object()) return std::nullopt;
    if (!readEnum(object, "family", environment.widgetFamily, widgetFamily)) return std::nullopt;
    if (!readEnum(object, "colorScheme", environment.colorScheme, colorScheme)) return std::nullopt;
    if (!readEnum(object, "renderingMode", environment.widgetRenderingMode, renderingMode)) return std::nullopt;
    // The locale is validated before it is stored, because string lookups later use it.
    if (const auto it = object.find("locale"); it != object.end()) {
        if (!it->is_string() || !foundation::LocalizedString::isValidLocale(it->get_ref<const std::string&>()))
            return std::nullopt;
        environment.locale = it->get<std::string>();
    }
    if (const auto it = object.find("isPreview"); it != object.end()) {
        if (!it->is_boolean()) return std::nullopt;
        environment.isPreview = it->get<bool>();
    }
    return environment;
}

// Only the after policy carries a date, written as a bare number relative to the reference date.
nlohmann::json encodePolicy(const TimelineReloadPolicy& policy) {
    switch (policy.kind) {
        case TimelineReloadPolicy::Kind::never: return {{"type", "never"}};
        case TimelineReloadPolicy::Kind::atEnd: return {{"type", "atEnd"}};
        case TimelineReloadPolicy::Kind::after:
            return {{"type", "after"}, {"date", policy.date.timeIntervalSinceReferenceDate}};
    }
    return {{"type", "atEnd"}};
}

// Unlike an environment, a policy has no defaults: type is required, and so is a numeric date for
// after. For example, {"type":"after","date":90} gives after(Date{90}), while the same object
// without its date gives nothing. A date beside never or atEnd is ignored.
std::optional<TimelineReloadPolicy> decodePolicy(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string()) return std::nullopt;
    if (*type == "never") return TimelineReloadPolicy::never();
    if (*type == "atEnd") return TimelineReloadPolicy::atEnd();
    if (*type == "after") {
        const auto date = object.find("date");
        if (date == object.end() || !date->is_number()) return std::nullopt;
        return TimelineReloadPolicy::after(foundation::Date{date->get<double>()});
    }
    return std::nullopt;
}

}  // namespace widgetkit::wire
