#include "DesktopConfig.hpp"

#include "foundation/RegularFile.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iterator>

namespace widgethost::serve {
namespace {

constexpr std::size_t maxFileLength = 256 * 1024;
constexpr std::size_t maxPlacements = 64;
constexpr std::size_t maxKindLength = 256;

}  // namespace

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
    if (!std::filesystem::exists(path, status) && !status) return DesktopConfig{};
    auto text = foundation::readRegularFile(path, maxFileLength);
    if (!text) return text.failure();
    auto config = parse(*text);
    if (!config) return foundation::Failure{path.string() + ": " + config.reason()};
    return config;
}

foundation::Result<DesktopConfig> DesktopConfig::parse(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        return foundation::Failure{"not a JSON list of widgets"};
    }
    if (json.size() > maxPlacements) {
        return foundation::Failure{"more than " + std::to_string(maxPlacements) + " widgets"};
    }
    std::vector<Placement> placements;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto& item = json[i];
        const std::string where = "widget " + std::to_string(i + 1) + ": ";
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
        placements.push_back(Placement{kind, *named});
    }
    return DesktopConfig{std::move(placements)};
}

}  // namespace widgethost::serve
