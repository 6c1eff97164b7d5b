#pragma once

#include "DesktopDocument.hpp"

#include "foundation/Result.hpp"
#include "toolkit/view/Environment.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace widgethost::serve {

// A widget placed on the desktop: the desktop model's instance (its id, kind, family and place).
using Anchor = desktop::Anchor;
using Placement = desktop::WidgetInstance;

// The widgets a person placed, read from $XDG_CONFIG_HOME/nesk-widget-host/desktop.json (XDG_CONFIG_HOME
// defaults to ~/.config), in any form DesktopDocument reads. Without the file every widget of the
// extension is placed in each of its families.
struct DesktopConfig {
    // Nothing: no file, so every widget.
    std::optional<std::vector<Placement>> placements;
    toolkit::WidgetRenderingMode rendering = toolkit::WidgetRenderingMode::fullColor;

    static std::optional<std::filesystem::path> defaultPath();
    // Reads path; a missing file is the default desktop. A failure, with its reason, for a file that
    // cannot be read or does not hold such a list.
    static foundation::Result<DesktopConfig> read(const std::filesystem::path& path);
    static foundation::Result<DesktopConfig> parse(const std::string& text);
};

}  // namespace widgethost::serve
