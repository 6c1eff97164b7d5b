/*
 * Locates the desktop file and turns its text into a DesktopConfig: read() handles the file,
 * parse() leaves the format to desktop::DesktopDocument.
 */
#include "DesktopConfig.hpp"

#include "foundation/RegularFile.hpp"

#include <cstdlib>

namespace widgethost::serve {

std::optional<std::filesystem::path> DesktopConfig::defaultPath() {
    // XDG base directories: a relative or empty XDG_CONFIG_HOME is ignored.
    std::filesystem::path root;
    // With XDG_CONFIG_HOME=conf and HOME=/home/me this falls through to /home/me/.config; with
    // neither absolute there is no path.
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
    // A path whose existence cannot be determined sets status and goes on to the read, so it is
    // not mistaken for a missing file, which means the default desktop.
    if (!std::filesystem::exists(path, status) && !status) return DesktopConfig{};
    auto text = foundation::readRegularFile(path, desktop::DesktopDocument::maxTextLength);
    if (!text) return text.failure();
    auto config = parse(*text);
    // parse() sees only text, so the path is added to its reason here.
    if (!config) return foundation::Failure{path.string() + ": " + config.reason()};
    return config;
}

foundation::Result<DesktopConfig> DesktopConfig::parse(const std::string& text) {
    auto document = desktop::DesktopDocument::parse(text);
    if (!document) return document.failure();
    return DesktopConfig{std::move(document->widgets), document->rendering};
}

}  // namespace widgethost::serve
