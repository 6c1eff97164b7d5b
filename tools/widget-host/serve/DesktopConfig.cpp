#include "DesktopConfig.hpp"

#include "foundation/RegularFile.hpp"
#include "widgetkit/EnvironmentNames.hpp"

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

std::optional<DesktopConfig> DesktopConfig::read(const std::filesystem::path& path, std::string& error) {
    std::error_code status;
    if (!std::filesystem::exists(path, status) && !status) return DesktopConfig{};
    auto text = foundation::readRegularFile(path, maxFileLength);
    if (!text) {
        error = text.reason();
        return std::nullopt;
    }
    auto config = parse(*text, error);
    if (!config) error = path.string() + ": " + error;
    return config;
}

std::optional<DesktopConfig> DesktopConfig::parse(const std::string& text, std::string& error) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        error = "not a JSON list of widgets";
        return std::nullopt;
    }
    if (json.size() > maxPlacements) {
        error = "more than " + std::to_string(maxPlacements) + " widgets";
        return std::nullopt;
    }
    std::vector<Placement> placements;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto& item = json[i];
        const std::string where = "widget " + std::to_string(i + 1) + ": ";
        if (!item.is_object() || !item.contains("kind") || !item["kind"].is_string() || !item.contains("family") ||
            !item["family"].is_string()) {
            error = where + "needs \"kind\" and \"family\" texts";
            return std::nullopt;
        }
        const auto kind = item["kind"].get<std::string>();
        const auto family = item["family"].get<std::string>();
        if (kind.empty() || kind.size() > maxKindLength) {
            error = where + "the kind must be 1 to " + std::to_string(maxKindLength) + " characters";
            return std::nullopt;
        }
        const auto named = widgetkit::familyNamed(family);
        if (!named) {
            error = where + "the family must be " + widgetkit::familyChoices() + ", not \"" + family + "\"";
            return std::nullopt;
        }
        placements.push_back(Placement{kind, *named});
    }
    return DesktopConfig{std::move(placements)};
}

}  // namespace widgethost::serve
