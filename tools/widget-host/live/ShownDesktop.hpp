#pragma once

#include "WidgetInstance.hpp"

#include "toolkit/Drawing.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace widgethost::serve {

// A widget placed on the desktop: the desktop model's instance (its id, kind, family and place).
using Anchor = desktop::Anchor;
using Placement = desktop::WidgetInstance;
// A placed widget as the log names it: "kind (family)".
std::string widgetText(const Placement& placement);

// How a picture is asked for: colour scheme and rendering mode (the page's), and pixels per point.
struct PictureStyle {
    toolkit::ColorScheme scheme = toolkit::ColorScheme::light;
    toolkit::WidgetRenderingMode mode = toolkit::WidgetRenderingMode::fullColor;
    double scale = 2;  // 1 to 4, in steps of 0.25

    // Parses the page's names (the short names of toolkit/view/EnvironmentNames.hpp) and a scale, which is
    // rounded to the nearest step; nothing for other values.
    static std::optional<PictureStyle> parse(const std::string& scheme, const std::string& mode, const std::string& scale);
};

// An element of a widget, as screen readers and the pointer find it: its label, its role and its frame in
// points from the widget's top-left corner, inside the widget's rectangle.
struct ShownElement {
    enum class Role { link, button, header, image, text };
    std::string label;
    Role role = Role::text;
    toolkit::Rect frame;
    std::optional<std::string> destination;  // what a link opens
    friend bool operator==(const ShownElement&, const ShownElement&) = default;
};

// A placed widget as a face shows it in one style.
struct ShownWidget {
    std::string id;  // the instance's
    Placement placement;
    std::string name;  // the kind's display name (the kind until the extension has described it)
    toolkit::Size size;
    double cornerRadius = 0;
    std::uint64_t generation = 0;
    std::string problem;                 // why the placeholder look is shown, if it is
    std::vector<ShownElement> elements;  // none while the placeholder look is shown
};

struct ShownControl {
    std::string kind, title, name;
    friend bool operator==(const ShownControl&, const ShownControl&) = default;
};

// The desktop as a face shows it in one style.
struct ShownDesktop {
    std::uint64_t generation = 0;
    std::string problem;  // why the extension is not running, if it is not
    std::vector<ShownWidget> widgets;
    std::vector<ShownControl> controls;
};

}  // namespace widgethost::serve
