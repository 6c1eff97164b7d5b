#pragma once

#include <cairo.h>

#include "FontLibrary.hpp"
#include "ImageLibrary.hpp"
#include "toolkit/metrics/ColorResolver.hpp"
#include "toolkit/layout/WidgetLayout.hpp"

namespace toolkit {

// Draws a laid-out widget onto a Cairo context in points: clipped to the widget's rounded rectangle,
// the container background, then the content. Texts are set exactly as they were measured; symbols
// and bundle images are drawn as masks in the foreground style; privacy-sensitive texts become
// rounded placeholder bars when the environment asks for redaction.
//
// On a raster target of fewer than 2 pixels a point (a scale-1 output), where a pixel is a large part
// of a small shape, the drawing keeps to the device's pixels: the frames of small shapes and images
// are moved to whole pixels (their sizes kept), a bundle image's strokes are drawn a whole number of
// pixels wide and centred on the pixel grid, and glyphs are placed within an eighth of a pixel of
// their exact, fractional positions so that letter spacing is even. At 2 pixels a point and more, and in
// vector output, everything is drawn where the layout put it.
class Renderer {
public:
    // tint: what the accented rendering tints accent content with.
    Renderer(FontLibrary& fonts, ImageLibrary& images, const EnvironmentValues& environment, const Color& tint);
    void draw(cairo_t* cr, const WidgetLayout& layout);

private:
    // background: the node is (within) the container background; behind: within what a background
    // modifier draws behind its subject.
    void drawNode(cairo_t* cr, const LayoutNode& node, bool background, bool behind = false);
    bool outsideWidget(const Rect& frame) const;
    void drawShape(cairo_t* cr, const LayoutNode& node, const node::Shape& shape, PaintRole role);
    void drawText(cairo_t* cr, const LayoutNode& node, const node::Text& text, PaintRole role);
    void drawImage(cairo_t* cr, const LayoutNode& node, const node::Image& image, PaintRole role);
    void drawSymbol(cairo_t* cr, const LayoutNode& node, const SymbolGlyph& glyph, PaintRole role);
    void setSource(cairo_t* cr, const ShapeStyle& style, const Rect& area, PaintRole role);
    // Whether drawing keeps this frame to device pixels, and the frame moved to whole pixels if so.
    bool keepsToPixels(const Rect& frame) const;
    Rect snapped(const Rect& frame) const;
    // Draws a layout's glyphs with their top-left corner at (x, y).
    void showLayout(cairo_t* cr, PangoLayout* layout, double x, double y) const;
    PaintRole roleOf(const LayoutNode& node, bool background, bool behind) const;

    FontLibrary& fonts_;
    ImageLibrary& images_;
    EnvironmentValues environment_;
    ColorResolver colors_;
    const WidgetLayout* layout_ = nullptr;
    bool pixelGrid_ = false;   // drawing keeps to device pixels
    double deviceScale_ = 1;   // pixels per point
    Point pixelOrigin_;        // where the widget's origin falls, in pixels of the target
};

}  // namespace toolkit
