#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/Result.hpp"
#include "toolkit/accessibility/AccessibilityTree.hpp"
#include "toolkit/view/Color.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/Geometry.hpp"
#include "toolkit/view/ResolvedView.hpp"
#include "toolkit/layout/WidgetLayout.hpp"

typedef struct _cairo cairo_t;

namespace toolkit {

// The tint of the accented rendering when the desktop names no accent colour of its own: a desktop blue.
inline constexpr Color desktopBlue{0x4D / 255.0, 0x94 / 255.0, 1.0};

// One picture of a contact sheet: a laid-out widget, the environment it is drawn in, and its caption.
struct ContactSheetItem {
    std::string caption;
    WidgetLayout layout;
    EnvironmentValues environment;
};

// The host's drawing of widgets, implemented by the shared library toolkit_draw (Cairo, Pango,
// fontconfig, librsvg) and loaded with loadDrawing() only by commands that draw or need geometry.
// This header pulls in no drawing library.
class WidgetDrawing {
public:
    virtual ~WidgetDrawing() = default;

    // Registers the font files of a bundle's resources (<resources>/Fonts/*) and finds its named images
    // in <resources>/Images/<name>.svg. Returns false when the folder cannot be read.
    virtual bool useResources(const std::string& resourcesDirectory) = 0;

    // Lays a resolved view out as a widget of the environment's family, measuring texts with the real faces.
    virtual WidgetLayout layout(std::shared_ptr<const ResolvedView> view, const EnvironmentValues& environment) = 0;
    // Lays a resolved view out on a tile of its own size, margins and corners (layoutTile): a control as
    // the desktop holds it.
    virtual WidgetLayout layoutTile(std::shared_ptr<const ResolvedView> view, const EnvironmentValues& environment, Size size,
                                    EdgeInsets margins, double cornerRadius) = 0;

    // Draws a laid-out widget: PNG at `scale` pixels per point, or SVG in points. The environment
    // gives the colour scheme, the rendering mode and whether private content is redacted; tint is the
    // colour the accented rendering tints the accent content with (the desktop's accent colour).
    virtual std::string renderPNG(const WidgetLayout& layout, const EnvironmentValues& environment, double scale = 2,
                                  const Color& tint = desktopBlue) = 0;
    virtual std::string renderSVG(const WidgetLayout& layout, const EnvironmentValues& environment, const Color& tint = desktopBlue) = 0;
    // Draws a laid-out widget onto a Cairo context, in points from its origin (its transformation gives the
    // pixels per point), over what the context already holds.
    virtual void draw(cairo_t* cairo, const WidgetLayout& layout, const EnvironmentValues& environment, const Color& tint = desktopBlue) = 0;

    // Draws widgets on one PNG sheet, `columns` to a row, each with its caption beneath it.
    virtual std::string renderContactSheet(const std::vector<ContactSheetItem>& items, int columns, double scale = 1) = 0;

    // Geometry that needs no drawing, offered here so one object serves every drawing command.
    static Size widgetSize(WidgetFamily family);
    static nlohmann::json layoutJSON(const WidgetLayout& layout);
    static std::vector<AccessibilityNode> accessibility(const WidgetLayout& layout);
    static std::optional<std::string> hitTest(const WidgetLayout& layout, Point point);
};

// Loads the drawing library at `path` (the library stays loaded for the life of the process); a failure
// when it cannot be loaded, is no drawing library or cannot set up its fonts.
foundation::Result<std::unique_ptr<WidgetDrawing>> loadDrawing(const std::string& path);

}  // namespace toolkit

// The drawing library's one entry point.
extern "C" toolkit::WidgetDrawing* toolkit_create_drawing();
