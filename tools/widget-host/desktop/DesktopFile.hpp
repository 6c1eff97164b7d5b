#pragma once

#include "DesktopDocument.hpp"

#include "foundation/Result.hpp"

#include <filesystem>
#include <optional>

namespace widgethost::desktop {

// desktop.json on the disk: $XDG_CONFIG_HOME/nesk-widget-host/desktop.json (XDG_CONFIG_HOME defaults to
// ~/.config), or a file named on the command line.
struct DesktopFile {
    std::filesystem::path path;

    // The default path; nothing without a usable XDG_CONFIG_HOME or HOME.
    static std::optional<DesktopFile> standard();

    // The document the file holds; a missing file is the default desktop (every widget). A failure naming
    // the file and what is wrong with it for one that cannot be read or used.
    foundation::Result<DesktopDocument> read() const;
    // Writes the document in the current form, whole or not at all (foundation::replaceFile), making the
    // folder when it is missing and removing what earlier writes killed mid-way left beside the file.
    foundation::Result<void> write(const DesktopDocument& document) const;
};

}  // namespace widgethost::desktop
