#pragma once

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/Geometry.hpp"
#include "toolkit/view/ResolvedView.hpp"
#include "widgetkit/WireMessages.hpp"

#include <memory>

namespace widgethost {

// How the host shows a control where a desktop's control centre holds it: a button of its image over its
// title on the controls' strip. The live host's strip (its GTK buttons) and `render` of a control kind
// (through the drawing library) both take their measures, face and colours from here, so the two show
// the same control.
struct ControlLook {
    struct Rgba {
        int red, green, blue;
        double alpha;
    };
    static constexpr double imagePoints = 28;   // the image's box
    static constexpr double titlePoints = 11;   // the title's size
    static constexpr const char* titleFace = "Inter";  // the host's system face, on X11 and Wayland alike
    static constexpr double spacing = 6;        // between the image and the title
    static constexpr double contentWidth = 84;  // a button's width inside its padding, at least
    static constexpr double paddingTop = 10, paddingSide = 4;  // a button's padding
    static constexpr double buttonRadius = 12;
    static constexpr double stripPadding = 12, stripRadius = 16, stripSpacing = 12;
    // The edit button at the strip's end, after the controls: a glyph alone (a grid of four rounded
    // squares) in the title's colour, in a square button of the controls' radius, centred in the strip's height.
    static constexpr double editGlyphPoints = 20, editPadding = 12;
    // Light, then dark.
    static constexpr Rgba strip[2] = {{246, 246, 246, 0.94}, {38, 38, 40, 0.94}};
    static constexpr Rgba button[2] = {{0, 0, 0, 0.05}, {255, 255, 255, 0.08}};
    static constexpr Rgba buttonHovered[2] = {{0, 0, 0, 0.1}, {255, 255, 255, 0.16}};
    static constexpr Rgba title[2] = {{0x1d, 0x1d, 0x1f, 1}, {0xf5, 0xf5, 0xf7, 1}};
    static constexpr Rgba image[2] = {{0, 0, 0, 1}, {255, 255, 255, 1}};  // the images are dark glyphs, made light on a dark strip

    static constexpr double titleLine = 14;     // the title's line: Inter at 11 points, in whole points as the strip lays it out
    // A button's size in points: 92 x 68.
    static constexpr toolkit::Size buttonSize() { return {contentWidth + 2 * paddingSide, 2 * paddingTop + imagePoints + spacing + titleLine}; }
    // The edit button's side in points: 44.
    static constexpr double editButtonPoints() { return editGlyphPoints + 2 * editPadding; }
};

// One control's button on its piece of strip, as a view for the drawing library to lay out on a tile of
// ControlLook::buttonSize with corners of ControlLook::buttonRadius: one element for assistive
// technology, a button named after its title.
std::shared_ptr<const toolkit::ResolvedView> controlLook(const widgetkit::wire::ControlMember& control, const toolkit::EnvironmentValues& environment);

}  // namespace widgethost
