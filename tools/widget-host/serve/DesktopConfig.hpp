#pragma once

#include "foundation/Result.hpp"
#include "toolkit/view/Environment.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace widgethost::serve {

// A widget placed on the desktop: its kind and its family.
struct Placement {
    std::string kind;
    toolkit::WidgetFamily family = toolkit::WidgetFamily::systemSmall;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// The widgets a person placed, read from $XDG_CONFIG_HOME/nesk-widget-host/desktop.json (XDG_CONFIG_HOME
// defaults to ~/.config): a JSON list of {"kind": text, "family": a family's short name}, drawn in that order,
// e.g. [{"kind": "com.example.widget.clock", "family": "medium"}]. Without the file every widget of the
// extension is placed in each of its families.
struct DesktopConfig {
    // Nothing: no file, so every widget.
    std::optional<std::vector<Placement>> placements;

    static std::optional<std::filesystem::path> defaultPath();
    // Reads path; a missing file is the default desktop. A failure, with its reason, for a file that
    // cannot be read or does not hold such a list.
    static foundation::Result<DesktopConfig> read(const std::filesystem::path& path);
    static foundation::Result<DesktopConfig> parse(const std::string& text);
};

}  // namespace widgethost::serve
