/*
 * Converts widget families, colour schemes and rendering modes to and from text, with two names
 * for each value. Three constant tables hold the pairs, and the public functions only choose a
 * table and hand it to a shared template: entry goes from value to row, byWire and byShortName go
 * from text to value. Both directions read the same rows, so a name that is given out can be read
 * back.
 */
#include "toolkit/view/EnvironmentNames.hpp"

#include <array>

namespace toolkit {
namespace {

// The count must match the rows: with a larger one the spare rows would be value-initialised, with
// empty names that an empty text would match.
constexpr std::array<EnvironmentName<WidgetFamily>, 4> families{{
    {WidgetFamily::systemSmall, "systemSmall", "small"},
    {WidgetFamily::systemMedium, "systemMedium", "medium"},
    {WidgetFamily::systemLarge, "systemLarge", "large"},
    {WidgetFamily::systemExtraLarge, "systemExtraLarge", "extra-large"},
}};

constexpr std::array<EnvironmentName<ColorScheme>, 2> schemes{{
    {ColorScheme::light, "light", "light"},
    {ColorScheme::dark, "dark", "dark"},
}};

constexpr std::array<EnvironmentName<WidgetRenderingMode>, 3> modes{{
    {WidgetRenderingMode::fullColor, "fullColor", "full-color"},
    {WidgetRenderingMode::accented, "accented", "accented"},
    {WidgetRenderingMode::vibrant, "vibrant", "vibrant"},
}};

// Scans for the row of a value; one without a row gets the first row, so an unlisted family would
// read as "small". Row order therefore matters here. The reference stays valid because the tables
// have static storage.
template <class Value, std::size_t count>
const EnvironmentName<Value>& entry(const std::array<EnvironmentName<Value>, count>& table, Value value) {
    for (const auto& name : table)
        if (name.value == value) return name;
    return table.front();
}

// The match is exact, case included: "systemlarge" gives nothing.
template <class Value, std::size_t count>
std::optional<Value> byWire(const std::array<EnvironmentName<Value>, count>& table, std::string_view text) {
    for (const auto& name : table)
        if (name.wire == text) return name.value;
    return std::nullopt;
}

template <class Value, std::size_t count>
std::optional<Value> byShortName(const std::array<EnvironmentName<Value>, count>& table, std::string_view text) {
    for (const auto& name : table)
        if (name.shortName == text) return name.value;
    return std::nullopt;
}

// Joins the short names in row order. With three rows, i = 1 adds ", " and i = 2, the last, adds "
// or ", giving "full-color, accented or vibrant"; two rows give "light or dark".
template <class Value, std::size_t count>
std::string choices(const std::array<EnvironmentName<Value>, count>& table) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += table[i].shortName;
    }
    return text;
}

}  // namespace

std::span<const EnvironmentName<WidgetFamily>> familyNames() { return families; }
std::span<const EnvironmentName<ColorScheme>> schemeNames() { return schemes; }
std::span<const EnvironmentName<WidgetRenderingMode>> modeNames() { return modes; }

std::string_view shortName(WidgetFamily family) { return entry(families, family).shortName; }
std::string_view shortName(ColorScheme scheme) { return entry(schemes, scheme).shortName; }
std::string_view shortName(WidgetRenderingMode mode) { return entry(modes, mode).shortName; }
std::optional<WidgetFamily> familyNamed(std::string_view text) { return byShortName(families, text); }
std::optional<ColorScheme> schemeNamed(std::string_view text) { return byShortName(schemes, text); }
std::optional<WidgetRenderingMode> modeNamed(std::string_view text) { return byShortName(modes, text); }
std::string familyChoices() { return choices(families); }
std::string schemeChoices() { return choices(schemes); }
std::string modeChoices() { return choices(modes); }

namespace wire {

std::string_view name(WidgetFamily family) { return entry(families, family).wire; }
std::string_view name(ColorScheme scheme) { return entry(schemes, scheme).wire; }
std::string_view name(WidgetRenderingMode mode) { return entry(modes, mode).wire; }
// Accepts wire names only: "systemLarge" is found here, "large" is not.
std::optional<WidgetFamily> widgetFamily(std::string_view text) { return byWire(families, text); }
std::optional<ColorScheme> colorScheme(std::string_view text) { return byWire(schemes, text); }
std::optional<WidgetRenderingMode> renderingMode(std::string_view text) { return byWire(modes, text); }

}  // namespace wire
}  // namespace toolkit
