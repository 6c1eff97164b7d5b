#pragma once

#include "foundation/Result.hpp"
#include "toolkit/view/Environment.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace widgethost::serve {

// Where on its output a widget sits: a corner, the middle of an edge, or the centre.
enum class Anchor { topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight };

// A widget placed on the desktop: its kind and its family, and where it sits on the desktop surface: the
// output by connector name (empty, or one not plugged in: the first output), the anchor, and the margin in
// points from the output's edges it is anchored to.
struct Placement {
    std::string kind;
    toolkit::WidgetFamily family = toolkit::WidgetFamily::systemSmall;
    std::string output{};
    Anchor anchor = Anchor::topLeft;
    double margin = 16;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// The widgets a person placed, read from $XDG_CONFIG_HOME/nesk-widget-host/desktop.json (XDG_CONFIG_HOME
// defaults to ~/.config): a JSON list of {"kind": text, "family": a family's short name}, drawn in that order,
// e.g. [{"kind": "com.example.widget.clock", "family": "medium"}], each with, optionally, "output" (a
// connector name such as "DP-1"), "anchor" ("top-left", the default, "top", "top-right", "left", "center",
// "right", "bottom-left", "bottom" or "bottom-right") and "margin" (points, 0 to 1000, default 16). Without the file every widget of the extension is placed in each of its families.
// The file may instead hold an object with the list as "widgets" (every widget when absent) and the
// widgets' style on the desktop as "rendering": "full-color" (the default), "accented" (tinted with the
// desktop's accent colour) or "vibrant" (monochrome).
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
