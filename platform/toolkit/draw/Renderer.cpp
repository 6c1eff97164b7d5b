#include "Renderer.hpp"

#include <algorithm>
#include <cmath>

#include "toolkit/metrics/WidgetMetrics.hpp"

namespace toolkit {

namespace {

// The radius is held to half the shorter side: 40 asked on a 100 by 60 rectangle becomes 30,
// giving a pill. With y pointing down the arcs run clockwise from the top right, and cairo joins
// them with straight edges. The new sub-path prevents a line from the previous point.
void roundedRectangle(cairo_t* cr, Rect r, double radius) {
    radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        return;
    }
    const double right = r.x + r.width;
    const double bottom = r.y + r.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, right - radius, bottom - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.x + radius, bottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

Rect inset(Rect r, double by) {
    // Insetting by more than half a side gives zero size, never a negative one.
    return {r.x + by, r.y + by, std::max(0.0, r.width - 2 * by), std::max(0.0, r.height - 2 * by)};
}

cairo_line_cap_t cairoCap(node::StrokeStyle::LineCap cap) {
    switch (cap) {
        case node::StrokeStyle::LineCap::butt: return CAIRO_LINE_CAP_BUTT;
        case node::StrokeStyle::LineCap::round: return CAIRO_LINE_CAP_ROUND;
        case node::StrokeStyle::LineCap::square: return CAIRO_LINE_CAP_SQUARE;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(node::StrokeStyle::LineJoin join) {
    switch (join) {
        case node::StrokeStyle::LineJoin::miter: return CAIRO_LINE_JOIN_MITER;
        case node::StrokeStyle::LineJoin::round: return CAIRO_LINE_JOIN_ROUND;
        case node::StrokeStyle::LineJoin::bevel: return CAIRO_LINE_JOIN_BEVEL;
    }
    return CAIRO_LINE_JOIN_MITER;
}

// How the target's own device transformation turns device units into its pixels: a toolkit's window
// surface on a scale-2 output has a scale of 2; a group may have an offset.
struct TargetPixels {
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};
TargetPixels targetPixels(cairo_t* cr) {
    TargetPixels pixels;
    cairo_surface_get_device_scale(cairo_get_target(cr), &pixels.scaleX, &pixels.scaleY);
    cairo_surface_get_device_offset(cairo_get_target(cr), &pixels.offsetX, &pixels.offsetY);
    return pixels;
}

bool finite(const Rect& r) { return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height); }

}  // namespace

Renderer::Renderer(FontLibrary& fonts, ImageLibrary& images, const EnvironmentValues& environment, const Color& tint)
    : fonts_(fonts), images_(images), environment_(environment), colors_(environment.colorScheme, environment.widgetRenderingMode, tint) {}

void Renderer::draw(cairo_t* cr, const WidgetLayout& layout) {
    layout_ = &layout;
    // Pixels a point, and where the widget's origin falls, in the target's pixels: the context's
    // transformation, then the target's own device scale and offset (a toolkit's window surface on a
    // scale-2 output has a scale of 2).
    double x = 1;
    double y = 0;
    cairo_user_to_device_distance(cr, &x, &y);
    double across = 0;
    double down = 1;
    cairo_user_to_device_distance(cr, &across, &down);
    const TargetPixels target = targetPixels(cr);
    deviceScale_ = x * target.scaleX;
    double originX = 0;
    double originY = 0;
    cairo_user_to_device(cr, &originX, &originY);
    pixelOrigin_ = {originX * target.scaleX + target.offsetX, originY * target.scaleY + target.offsetY};
    const cairo_surface_type_t targetType = cairo_surface_get_type(cairo_get_target(cr));
    const bool vector = targetType == CAIRO_SURFACE_TYPE_SVG || targetType == CAIRO_SURFACE_TYPE_PDF || targetType == CAIRO_SURFACE_TYPE_PS ||
                        targetType == CAIRO_SURFACE_TYPE_RECORDING || targetType == CAIRO_SURFACE_TYPE_SCRIPT;
    // Only where a point is the same number of pixels along both axes, with no rotation.
    const bool square = y == 0 && across == 0 && x * target.scaleX == down * target.scaleY;
    pixelGrid_ = !vector && square && std::isfinite(deviceScale_) && deviceScale_ > 0 && deviceScale_ < 2;
    cairo_save(cr);
    roundedRectangle(cr, {0, 0, layout.size.width, layout.size.height}, layout.cornerRadius);
    cairo_clip(cr);
    if (layout.containerBackground) {
        drawNode(cr, *layout.containerBackground, true);
    } else {
        // A widget that declares no container background gets the host's plain surface.
        const Color surface = environment_.colorScheme == ColorScheme::dark ? Color(0x1E / 255.0, 0x1E / 255.0, 0x1E / 255.0) : Color::white;
        setSource(cr, surface, {0, 0, layout.size.width, layout.size.height}, PaintRole::background);
        cairo_paint(cr);
    }
    drawNode(cr, layout.content, false);
    cairo_restore(cr);
    layout_ = nullptr;
}

bool Renderer::keepsToPixels(const Rect& frame) const {
    // Small: a glyph box, a disc, a ring, a button; not a card or a background.
    constexpr double small = 64;
    return pixelGrid_ && frame.width <= small && frame.height <= small;
}

Rect Renderer::snapped(const Rect& frame) const {
    if (!keepsToPixels(frame)) return frame;
    const auto toPixels = [&](double origin, double at, double length) {
        const double start = std::round(origin + at * deviceScale_);
        return std::pair{(start - origin) / deviceScale_, std::max(1.0, std::round(length * deviceScale_)) / deviceScale_};
    };
    const auto [x, width] = toPixels(pixelOrigin_.x, frame.x, frame.width);
    const auto [y, height] = toPixels(pixelOrigin_.y, frame.y, frame.height);
    return {x, y, width, height};
}

void Renderer::showLayout(cairo_t* cr, PangoLayout* layout, double x, double y) const {
    // Cairo puts each glyph it draws from its cache on a whole pixel; at one pixel a point that makes the
    // gaps between letters alternate. Keeping to pixels, the layout is drawn eight times as wide on a
    // surface of its own, where a pixel is an eighth of the target's, and brought back to the target's
    // width by averaging each eight: every glyph stands within an eighth of a pixel of its place.
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    const auto toPixel = [&](double origin, double at) { return origin + at * deviceScale_; };
    // The ink, in the target's pixels, as far as the widget shows it (drawing is clipped to the widget).
    const Size widget = layout_ ? layout_->size : Size{};
    const double left = std::max(toPixel(pixelOrigin_.x, x + static_cast<double>(ink.x) / PANGO_SCALE), pixelOrigin_.x);
    const double top = std::max(toPixel(pixelOrigin_.y, y + static_cast<double>(ink.y) / PANGO_SCALE), pixelOrigin_.y);
    const double right = std::min(toPixel(pixelOrigin_.x, x + static_cast<double>(ink.x + ink.width) / PANGO_SCALE), toPixel(pixelOrigin_.x, widget.width));
    const double bottom = std::min(toPixel(pixelOrigin_.y, y + static_cast<double>(ink.y + ink.height) / PANGO_SCALE), toPixel(pixelOrigin_.y, widget.height));
    // Within what an image surface holds eight times as wide.
    constexpr double largest = 4000;
    const bool fits = std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom) && right - left < largest &&
                      bottom - top < largest && std::abs(left) < 1e6 && std::abs(top) < 1e6;
    if (!pixelGrid_ || !fits || right <= left || bottom <= top) {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        return;
    }
    constexpr int across = 8;
    const int x0 = static_cast<int>(std::floor(left)) - 1;
    const int y0 = static_cast<int>(std::floor(top)) - 1;
    const int width = static_cast<int>(std::ceil(right)) + 1 - x0;
    const int height = static_cast<int>(std::ceil(bottom)) + 1 - y0;
    CairoSurface wide(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * across, height));
    CairoSurface narrow(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(wide.get()) != CAIRO_STATUS_SUCCESS || cairo_surface_status(narrow.get()) != CAIRO_STATUS_SUCCESS) return;
    {
        CairoContext on(cairo_create(wide.get()));
        cairo_set_source(on.get(), cairo_get_source(cr));
        // Points to the target's pixels, then those to the wide surface's.
        cairo_scale(on.get(), across, 1);
        cairo_translate(on.get(), pixelOrigin_.x - x0, pixelOrigin_.y - y0);
        cairo_scale(on.get(), deviceScale_, deviceScale_);
        cairo_move_to(on.get(), x, y);
        pango_cairo_show_layout(on.get(), layout);
    }
    cairo_surface_flush(wide.get());
    cairo_surface_flush(narrow.get());
    const unsigned char* from = cairo_image_surface_get_data(wide.get());
    unsigned char* to = cairo_image_surface_get_data(narrow.get());
    const int fromStride = cairo_image_surface_get_stride(wide.get());
    const int toStride = cairo_image_surface_get_stride(narrow.get());
    for (int row = 0; row < height; ++row) {
        const unsigned char* in = from + row * fromStride;
        unsigned char* out = to + row * toStride;
        for (int column = 0; column < width * 4; ++column) {  // each byte of each pixel, premultiplied
            const int pixel = column / 4, byte = column % 4;
            int sum = 0;
            for (int part = 0; part < across; ++part) sum += in[(pixel * across + part) * 4 + byte];
            out[column] = static_cast<unsigned char>((sum + across / 2) / across);
        }
    }
    cairo_surface_mark_dirty(narrow.get());
    // Onto the target, pixel for pixel.
    const TargetPixels surface = targetPixels(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, 1 / surface.scaleX, 1 / surface.scaleY);
    cairo_translate(cr, -surface.offsetX, -surface.offsetY);
    cairo_set_source_surface(cr, narrow.get(), x0, y0);
    cairo_paint(cr);
    cairo_restore(cr);
}

PaintRole Renderer::roleOf(const LayoutNode& node, bool background, bool behind) const {
    if (background) return PaintRole::background;
    if (!node.style.accentable) return PaintRole::content;
    return behind ? PaintRole::accentBackdrop : PaintRole::accentContent;
}

// Whether what a node draws itself (a shape, a text, an image) lies wholly outside the widget, where the
// widget's clip would take it all away: it is not drawn at all, so a view of thousands of texts beyond
// the widget costs only what shows. A text's glyphs may reach past its frame, by less than a line.
bool Renderer::outsideWidget(const Rect& frame) const {
    if (!layout_) return false;
    const double reach = std::max(32.0, frame.height);
    return frame.x + frame.width + reach < 0 || frame.y + frame.height + reach < 0 || frame.x - reach > layout_->size.width ||
           frame.y - reach > layout_->size.height;
}

void Renderer::drawNode(cairo_t* cr, const LayoutNode& node, bool background, bool behind) {
    if (!finite(node.frame)) return;
    const ResolvedView& view = *node.view;
    const PaintRole role = roleOf(node, background, behind);
    const bool leaf = view.is<node::Shape>() || view.is<node::Text>() || view.is<node::Image>();
    if (leaf && outsideWidget(node.frame)) return;
    if (const auto* shape = view.as<node::Shape>()) {
        drawShape(cr, node, *shape, role);
    } else if (const auto* text = view.as<node::Text>()) {
        drawText(cr, node, *text, role);
    } else if (const auto* image = view.as<node::Image>()) {
        drawImage(cr, node, *image, role);
    } else if (view.is<node::Background>() && node.children.size() == 2) {
        drawNode(cr, node.children[1], background, true);
        drawNode(cr, node.children[0], background, behind);
    } else {
        for (const auto& child : node.children) drawNode(cr, child, background, behind);
    }
}

void Renderer::setSource(cairo_t* cr, const ShapeStyle& style, const Rect& area, PaintRole role) {
    const ShapeStyle resolved = colors_.resolve(style, role);
    if (const auto* color = std::get_if<Color>(&resolved)) {
        cairo_set_source_rgba(cr, color->red, color->green, color->blue, std::clamp(color->alpha, 0.0, 1.0));
        return;
    }
    const auto& gradient = std::get<LinearGradient>(resolved);
    // Unit points run from the leading edge: from the right in a right-to-left layout.
    const bool mirrored = layout_ && layout_->direction == LayoutDirection::rightToLeft;
    const auto across = [&](double unit) { return area.x + (mirrored ? 1 - unit : unit) * area.width; };
    CairoPattern pattern(cairo_pattern_create_linear(across(gradient.startPoint.x), area.y + gradient.startPoint.y * area.height,
                                                     across(gradient.endPoint.x), area.y + gradient.endPoint.y * area.height));
    for (const auto& stop : gradient.gradient.stops) {
        cairo_pattern_add_color_stop_rgba(pattern.get(), std::clamp(stop.location, 0.0, 1.0), stop.color.red, stop.color.green,
                                          stop.color.blue, std::clamp(stop.color.alpha, 0.0, 1.0));
    }
    cairo_set_source(cr, pattern.get());
}

void Renderer::drawShape(cairo_t* cr, const LayoutNode& node, const node::Shape& shape, PaintRole role) {
    const bool stroke = shape.drawing == node::Shape::Drawing::strokeBorder;
    const double lineWidth = stroke ? std::max(0.0, shape.stroke.lineWidth) : 0;
    const Rect frame = snapped(node.frame);
    // A stroke lies inside the border: the path is inset by half the line width.
    const Rect area = inset(frame, lineWidth / 2);
    cairo_new_path(cr);
    switch (shape.kind) {
        case node::Shape::Kind::rectangle: cairo_rectangle(cr, area.x, area.y, area.width, area.height); break;
        case node::Shape::Kind::circle: {
            const double radius = std::max(0.0, std::min(frame.width, frame.height) / 2 - lineWidth / 2);
            cairo_arc(cr, frame.x + frame.width / 2, frame.y + frame.height / 2, radius, 0, 2 * M_PI);
            cairo_close_path(cr);
            break;
        }
        case node::Shape::Kind::containerRelative: {
            const double radius = layout_ ? WidgetMetrics::containerRelativeRadius(layout_->size, layout_->cornerRadius, node.frame) : 0;
            roundedRectangle(cr, area, radius - lineWidth / 2);
            break;
        }
    }
    setSource(cr, shape.style.value_or(node.style.foreground), frame, role);
    if (!stroke) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, cairoCap(shape.stroke.lineCap));
    cairo_set_line_join(cr, cairoJoin(shape.stroke.lineJoin));
    cairo_set_miter_limit(cr, shape.stroke.miterLimit);
    if (!shape.stroke.dash.empty()) {
        cairo_set_dash(cr, shape.stroke.dash.data(), static_cast<int>(shape.stroke.dash.size()), shape.stroke.dashPhase);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void Renderer::drawText(cairo_t* cr, const LayoutNode& node, const node::Text& text, PaintRole role) {
    if (!node.text) return;
    PangoLayoutHandle layout = fonts_.createLayout(text.string, *node.text).layout;
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double originX = node.frame.x - static_cast<double>(logical.x) / PANGO_SCALE;
    // A shrunk text sits on the baseline its full-size first line would have (the layout's baseline).
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    const double lowered = node.firstBaseline ? std::max(0.0, *node.firstBaseline - baseline) : 0;
    const double originY = node.frame.y + lowered - static_cast<double>(logical.y) / PANGO_SCALE;
    setSource(cr, node.style.foreground, node.frame, role);

    if (environment_.redactPrivacySensitive && node.style.privacySensitive) {
        // A rounded bar per line, in the text's colour made faint.
        cairo_push_group(cr);
        PangoLayoutIterHandle iter(pango_layout_get_iter(layout.get()));
        do {
            PangoRectangle line;
            pango_layout_iter_get_line_extents(iter.get(), nullptr, &line);
            const double height = static_cast<double>(line.height) / PANGO_SCALE;
            const Rect bar{originX + static_cast<double>(line.x) / PANGO_SCALE, originY + static_cast<double>(line.y) / PANGO_SCALE + height * 0.2,
                           static_cast<double>(line.width) / PANGO_SCALE, height * 0.6};
            roundedRectangle(cr, bar, bar.height / 2.5);
            cairo_fill(cr);
        } while (pango_layout_iter_next_line(iter.get()));
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.3);
    } else if (environment_.widgetRenderingMode != WidgetRenderingMode::fullColor && FontLibrary::hasColourGlyphs(layout.get())) {
        // The tinted modes draw colour glyphs (emoji) as masks in the text's colour, as they draw images:
        // the text is set into a group of its own, whose coverage the colour shows through.
        PangoRectangle ink;
        pango_layout_get_extents(layout.get(), &ink, nullptr);
        cairo_save(cr);
        cairo_rectangle(cr, originX + static_cast<double>(ink.x) / PANGO_SCALE - 1, originY + static_cast<double>(ink.y) / PANGO_SCALE - 1,
                        static_cast<double>(ink.width) / PANGO_SCALE + 2, static_cast<double>(ink.height) / PANGO_SCALE + 2);
        cairo_clip(cr);
        cairo_push_group(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        showLayout(cr, layout.get(), originX, originY);
        CairoPattern mask(cairo_pop_group(cr));
        setSource(cr, node.style.foreground, node.frame, role);
        cairo_mask(cr, mask.get());
        cairo_restore(cr);
    } else {
        showLayout(cr, layout.get(), originX, originY);
    }
}

void Renderer::drawImage(cairo_t* cr, const LayoutNode& node, const node::Image& image, PaintRole role) {
    if (image.source == node::Image::Source::systemSymbol) {
        // An unknown symbol draws nothing, in the place a glyph would take.
        if (auto glyph = systemSymbolGlyph(image.name); glyph && fonts_.hasSymbolFont()) drawSymbol(cr, node, *glyph, role);
        return;
    }
    RsvgHandle* handle = images_.handle(image);
    if (!handle) return;
    Rect frame = snapped(node.frame);
    if (const double stroke = keepsToPixels(node.frame) ? images_.strokeWidth(image) : 0; stroke > 0) {
        // Line art keeps to the pixels: strokes a whole number of pixels wide (at least one), and the
        // image's centre on a pixel's edge for an even width, on a pixel's middle for an odd one, so
        // that strokes through the centre (the arms of a plus) cover whole pixels.
        const double pixels = std::max(1.0, std::round(stroke * frame.width * deviceScale_));
        handle = images_.handleWithStrokeWidth(image, pixels / (frame.width * deviceScale_));
        if (!handle) return;
        const auto centred = [&](double origin, double at, double length) {
            const double centre = origin + (at + length / 2) * deviceScale_;
            const double onGrid = static_cast<long long>(pixels) % 2 == 0 ? std::round(centre) : std::floor(centre) + 0.5;
            return at + (onGrid - centre) / deviceScale_;
        };
        frame.x = centred(pixelOrigin_.x, frame.x, frame.width);
        frame.y = centred(pixelOrigin_.y, frame.y, frame.height);
    }
    // The SVG's shape is the mask through which the foreground style shows (a template image).
    cairo_push_group(cr);
    RsvgRectangle viewport{frame.x, frame.y, frame.width, frame.height};
    GError* error = nullptr;
    rsvg_handle_render_document(handle, cr, &viewport, &error);
    GErrorHandle ignored(error);
    CairoPattern mask(cairo_pop_group(cr));
    setSource(cr, node.style.foreground, node.frame, role);
    cairo_mask(cr, mask.get());
}

void Renderer::drawSymbol(cairo_t* cr, const LayoutNode& node, const SymbolGlyph& glyph, PaintRole role) {
    // The glyph's em square (from the baseline up one em) is centred in the frame.
    const double size = std::min(node.frame.width, node.frame.height);
    if (size <= 0) return;
    PangoLayoutHandle layout = fonts_.createSymbolLayout(glyph, node.style.font, size);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double advance = static_cast<double>(logical.width) / PANGO_SCALE;
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    const double x = node.frame.x + (node.frame.width - advance) / 2;
    const double y = node.frame.y + (node.frame.height + size) / 2 - baseline;
    setSource(cr, node.style.foreground, node.frame, role);
    cairo_save(cr);
    if (glyph.mirrors && layout_ && layout_->direction == LayoutDirection::rightToLeft) {
        // A symbol that shows a direction points the way a right-to-left layout reads.
        const double middle = node.frame.x + node.frame.width / 2;
        cairo_translate(cr, 2 * middle, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

}  // namespace toolkit
