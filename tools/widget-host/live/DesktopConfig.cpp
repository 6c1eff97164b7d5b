/*
 * Reads the desktop from its file or from text through the desktop model's own reader, and keeps
 * its widgets and rendering mode or passes the failure on.
 */
#include "DesktopConfig.hpp"

#include "DesktopFile.hpp"

namespace widgethost::serve {

std::optional<std::filesystem::path> DesktopConfig::defaultPath() {
    const auto file = desktop::DesktopFile::standard();
    if (!file) return std::nullopt;
    return file->path;
}

foundation::Result<DesktopConfig> DesktopConfig::read(const std::filesystem::path& path) {
    auto document = desktop::DesktopFile{path}.read();
    if (!document) return document.failure();
    // Widgets left unset stay unset through the move, so "every widget" remains distinct from an
    // empty list.
    return DesktopConfig{std::move(document->widgets), document->rendering};
}

foundation::Result<DesktopConfig> DesktopConfig::parse(const std::string& text) {
    auto document = desktop::DesktopDocument::parse(text);
    if (!document) return document.failure();
    return DesktopConfig{std::move(document->widgets), document->rendering};
}

}  // namespace widgethost::serve
