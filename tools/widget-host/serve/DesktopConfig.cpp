/*
 * Turns the desktop's JSON file into a DesktopConfig, or into a failure that says what is wrong.
 * read fetches the text and hands it to parse, which takes either a bare list or an object, and
 * both forms send their list through parsePlacements. The first bad entry or setting fails the
 * whole config, so a caller never gets half of one. placements stays unset unless a list was
 * given, which keeps an empty list apart from no list.
 */
#include "DesktopConfig.hpp"

#include "foundation/RegularFile.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iterator>

namespace widgethost::serve {
namespace {

// Limits on what a config may hold. Text lengths are counted in bytes, so a name with non-ASCII
// letters reaches its limit with fewer characters.
constexpr std::size_t maxFileLength = 256 * 1024;
constexpr std::size_t maxPlacements = 64;
constexpr std::size_t maxKindLength = 256;
constexpr std::size_t maxOutputLength = 64;
constexpr double maxMargin = 1000;

constexpr std::pair<const char*, Anchor> anchors[] = {
    {"top-left", Anchor::topLeft},       {"top", Anchor::top},       {"top-right", Anchor::topRight},
    {"left", Anchor::left},              {"center", Anchor::center}, {"right", Anchor::right},
    {"bottom-left", Anchor::bottomLeft}, {"bottom", Anchor::bottom}, {"bottom-right", Anchor::bottomRight},
};

// The match is exact, including case: "Top-Left" names no anchor.
std::optional<Anchor> anchorNamed(const std::string& name) {
    for (const auto& [text, anchor] : anchors)
        if (name == text) return anchor;
    return std::nullopt;
}

}  // namespace

// HOME must be absolute as well; when neither variable is, there is no default path.
std::optional<std::filesystem::path> DesktopConfig::defaultPath() {
    // XDG base directories: a relative or empty XDG_CONFIG_HOME is ignored.
    std::filesystem::path root;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        root = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        root = std::filesystem::path(home) / ".config";
    else
        return std::nullopt;
    return root / "nesk-widget-host" / "desktop.json";
}

foundation::Result<DesktopConfig> DesktopConfig::read(const std::filesystem::path& path) {
    std::error_code status;
    // Only a file known to be absent gives the default config. If the check itself fails, for
    // instance in a directory that may not be searched, the read below is still tried, so the
    // trouble is not mistaken for a missing file.
    if (!std::filesystem::exists(path, status) && !status) return DesktopConfig{};
    auto text = foundation::readRegularFile(path, maxFileLength);
    if (!text) return text.failure();
    auto config = parse(*text);
    // parse does not know where its text came from, so the path is put before its reason here.
    if (!config) return foundation::Failure{path.string() + ": " + config.reason()};
    return config;
}

namespace {

foundation::Result<std::vector<Placement>> parsePlacements(const nlohmann::json& json) {
    if (!json.is_array()) return foundation::Failure{"not a JSON list of widgets"};
    // A list of 64 passes; one of 65 is refused whole rather than cut short.
    if (json.size() > maxPlacements) {
        return foundation::Failure{"more than " + std::to_string(maxPlacements) + " widgets"};
    }
    std::vector<Placement> placements;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto& item = json[i];
        // Counted from 1 for people: the entry at index 0 is reported as "widget 1".
        const std::string where = "widget " + std::to_string(i + 1) + ": ";
        // The order of the tests matters: looking up a missing key in a const JSON object is
        // undefined, so contains comes before each lookup.
        if (!item.is_object() || !item.contains("kind") || !item["kind"].is_string() || !item.contains("family") ||
            !item["family"].is_string()) {
            return foundation::Failure{where + "needs \"kind\" and \"family\" texts"};
        }
        const auto kind = item["kind"].get<std::string>();
        const auto family = item["family"].get<std::string>();
        if (kind.empty() || kind.size() > maxKindLength) {
            return foundation::Failure{where + "the kind must be 1 to " + std::to_string(maxKindLength) + " characters"};
        }
        const auto named = toolkit::familyNamed(family);
        if (!named) {
            return foundation::Failure{where + "the family must be " + toolkit::familyChoices() + ", not \"" + family + "\""};
        }
        // The output, anchor and margin keep Placement's defaults unless the entry sets them.
        // Other keys in an entry are ignored, unlike unknown settings at the top level.
        Placement placement{kind, *named};
        if (item.contains("output")) {
            const auto& output = item["output"];
            // The type is tested first, as get throws on a value that is not a string.
            if (!output.is_string() || output.get<std::string>().empty() || output.get<std::string>().size() > maxOutputLength)
                return foundation::Failure{where + "the output must be a connector name of 1 to " + std::to_string(maxOutputLength) + " characters"};
            placement.output = output.get<std::string>();
        }
        if (item.contains("anchor")) {
            // A value that is not text and a name not in the table both end up as nothing, and so
            // share one message.
            const auto anchor = item["anchor"].is_string() ? anchorNamed(item["anchor"].get<std::string>()) : std::nullopt;
            if (!anchor) return foundation::Failure{where + "the anchor must be a corner (\"top-left\"...), an edge (\"top\"...) or \"center\""};
            placement.anchor = *anchor;
        }
        if (item.contains("margin")) {
            const auto& margin = item["margin"];
            // Both ends are allowed, 0 and 1000. The message spells the limit out, so it has to
            // change together with maxMargin.
            if (!margin.is_number() || margin.get<double>() < 0 || margin.get<double>() > maxMargin)
                return foundation::Failure{where + "the margin must be a number of points from 0 to 1000"};
            placement.margin = margin.get<double>();
        }
        placements.push_back(std::move(placement));
    }
    return placements;
}

}  // namespace

foundation::Result<DesktopConfig> DesktopConfig::parse(const std::string& text) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !(json.is_array() || json.is_object()))
        return foundation::Failure{"not a JSON list of widgets, nor an object with one"};
    DesktopConfig config;
    if (json.is_array()) {
        auto placements = parsePlacements(json);
        if (!placements) return placements.failure();
        config.placements = std::move(*placements);
        return config;
    }
    // Each setting is optional: an object with only "rendering" leaves placements unset, and {}
    // gives the default config.
    for (const auto& [key, value] : json.items()) {
        if (key == "widgets") {
            auto placements = parsePlacements(value);
            if (!placements) return placements.failure();
            config.placements = std::move(*placements);
        } else if (key == "rendering") {
            const auto mode = value.is_string() ? toolkit::modeNamed(value.get<std::string>()) : std::nullopt;
            if (!mode) return foundation::Failure{"the rendering must be " + toolkit::modeChoices()};
            config.rendering = *mode;
        } else {
            // The key is cut to 256 bytes, so an overlong one cannot swell the message.
            return foundation::Failure{"unknown setting \"" + key.substr(0, maxKindLength) + "\" (there are \"widgets\" and \"rendering\")"};
        }
    }
    return config;
}

}  // namespace widgethost::serve
