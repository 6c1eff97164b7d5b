/*
 * Finds desktop.json, reads it into a DesktopDocument and writes one back. The checks on the
 * content are DesktopDocument's; here the path is chosen and a missing file is told from an
 * unreadable one.
 */
#include "DesktopFile.hpp"

#include "foundation/AtomicFile.hpp"
#include "foundation/RegularFile.hpp"

#include <cstdlib>

namespace widgethost::desktop {

std::optional<DesktopFile> DesktopFile::standard() {
    // XDG base directories: a relative or empty XDG_CONFIG_HOME is ignored.
    std::filesystem::path root;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        root = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        root = std::filesystem::path(home) / ".config";
    else
        return std::nullopt;
    return DesktopFile{root / "nesk-widget-host" / "desktop.json"};
}

foundation::Result<DesktopDocument> DesktopFile::read() const {
    std::error_code status;
    // Only a file known to be missing gives the default desktop. When the question itself fails,
    // status is set and the read below goes ahead, so its failure is reported.
    if (!std::filesystem::exists(path, status) && !status) return DesktopDocument{};
    auto text = foundation::readRegularFile(path, DesktopDocument::maxTextLength);
    if (!text) return text.failure();
    auto document = DesktopDocument::parse(*text);
    // parse() sees only the text, so the path is put before its reason here.
    if (!document) return foundation::Failure{path.string() + ": " + document.reason()};
    return document;
}

foundation::Result<void> DesktopFile::write(const DesktopDocument& document) const {
    std::error_code status;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), status);
    foundation::removeLeftoverPartials(path);
    return foundation::replaceFile(path, document.text());
}

}  // namespace widgethost::desktop
