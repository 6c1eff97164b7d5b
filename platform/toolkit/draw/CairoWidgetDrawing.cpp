/*
 * Measures, lays out and paints widgets with Cairo and Pango, giving PNG or SVG bytes in a string
 * or painting onto a caller's context. Layout and painting share one font library and one image
 * library, so texts are measured with the same faces they are drawn with. Resources therefore have
 * to be registered before the layouts that need them. The PNG, SVG and contact sheet paths differ
 * in their surface and scale, but all paint through draw(), which sets up a fresh renderer for
 * each widget.
 */
#include <cairo-svg.h>
#include <cairo.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FontLibrary.hpp"
#include "ImageLibrary.hpp"
#include "PangoTextMeasurer.hpp"
#include "Renderer.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/layout/WidgetLayout.hpp"

namespace toolkit {

namespace {

// Cairo hands over its output in pieces, so each call appends to the string behind closure. That
// string has to outlive the surface or the write that uses it.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Goes by the ending alone and is case-sensitive: "A.ttf" passes, "A.TTF" does not, nor does a
// bare ".ttf", which has no name before its ending.
bool isFontFile(const std::string& name) {
    for (const char* ext : {".ttf", ".otf", ".woff", ".woff2", ".ttc"}) {
        const std::string e(ext);
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

class CairoWidgetDrawing : public WidgetDrawing {
public:
    bool valid() const { return fonts_.valid(); }

    bool useResources(const std::string& resourcesDirectory) override {
        // Set before the Fonts folder is opened, so images can be found even when there is no such
        // folder and the result is false.
        images_.setResourcesDirectory(resourcesDirectory);
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir((resourcesDirectory + "/Fonts").c_str()), closedir);
        if (!dir) return false;
        std::vector<std::string> files;
        while (dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (isFontFile(name)) files.push_back(resourcesDirectory + "/Fonts/" + name);
        }
        // readdir gives no fixed order; sorting makes the fonts register in the same order on
        // every machine.
        std::sort(files.begin(), files.end());
        bool all = true;
        // The call stands before && so that a file that fails does not keep the remaining ones
        // from being registered; one failure still makes the result false.
        for (const auto& file : files) all = fonts_.addFontFile(file) && all;
        return all;
    }

    WidgetLayout layout(std::shared_ptr<const ResolvedView> view, const EnvironmentValues& environment) override {
        PangoTextMeasurer measurer(fonts_, images_);
        WidgetLayout laidOut = layoutWidget(std::move(view), environment.widgetFamily, measurer, layoutDirection(environment.locale));
        // Copied into the layout because code that gets only the layout, such as the accessibility
        // tree, has no environment to ask.
        laidOut.redactPrivacySensitive = environment.redactPrivacySensitive;
        return laidOut;
    }

    WidgetLayout layoutTile(std::shared_ptr<const ResolvedView> view, const EnvironmentValues& environment, Size size, EdgeInsets margins,
                            double cornerRadius) override {
        PangoTextMeasurer measurer(fonts_, images_);
        // Qualified because the member of the same name would otherwise hide the free function.
        // The size comes from the caller, so the environment's widget family plays no part here.
        WidgetLayout laidOut = toolkit::layoutTile(std::move(view), size, margins, cornerRadius, measurer, layoutDirection(environment.locale));
        laidOut.redactPrivacySensitive = environment.redactPrivacySensitive;
        return laidOut;
    }

    std::string renderPNG(const WidgetLayout& layout, const EnvironmentValues& environment, double scale, const Color& tint) override {
        // NaN, infinite, zero and negative scales fall back to 2, and larger ones are capped at 8,
        // which bounds the bitmap's memory.
        if (!std::isfinite(scale) || scale <= 0) scale = 2;
        scale = std::min(scale, 8.0);
        // Rounded up so that a partial pixel at the edge is kept: 100.3 points at scale 2 give 201
        // pixels.
        const int width = static_cast<int>(std::ceil(layout.size.width * scale));
        const int height = static_cast<int>(std::ceil(layout.size.height * scale));
        CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        {
            // The inner scope releases the context before the surface is encoded. With the scale
            // set here, draw() goes on working in points.
            CairoContext cr(cairo_create(surface.get()));
            cairo_scale(cr.get(), scale, scale);
            draw(cr.get(), layout, environment, tint);
        }
        std::string png;
        cairo_surface_write_to_png_stream(surface.get(), appendTo, &png);
        return png;
    }

    std::string renderContactSheet(const std::vector<ContactSheetItem>& items, int columns, double scale) override {
        if (!std::isfinite(scale) || scale <= 0) scale = 1;
        scale = std::min(scale, 4.0);
        columns = std::max(columns, 1);
        constexpr double gap = 16;
        constexpr double captionHeight = 22;
        // Every cell takes the largest width and the largest height among the items, which need
        // not come from the same item, so the grid stays regular.
        Size cell;
        for (const auto& item : items) {
            cell.width = std::max(cell.width, item.layout.size.width);
            cell.height = std::max(cell.height, item.layout.size.height);
        }
        const auto count = static_cast<int>(items.size());
        // Division rounded up: 5 items in 3 columns give (5 + 2) / 3 = 2 rows. An empty list still
        // counts as one row and one column.
        const int rows = std::max((count + columns - 1) / columns, 1);
        // With fewer items than columns, the sheet is only as wide as the cells in use.
        const int shown = std::max(std::min(count, columns), 1);
        const double width = gap + shown * (cell.width + gap);
        const double height = gap + rows * (cell.height + captionHeight + gap);
        CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width * scale)),
                                                        static_cast<int>(std::ceil(height * scale))));
        CairoContext context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        cairo_scale(cr, scale, scale);
        // A neutral desk the light and the dark widgets both stand out on.
        cairo_set_source_rgb(cr, 0.56, 0.57, 0.6);
        cairo_paint(cr);
        TextSetting captionSetting;
        captionSetting.font = Font::system(11, Font::Weight::medium);
        for (int index = 0; index < count; ++index) {
            const auto& item = items[static_cast<std::size_t>(index)];
            // Items fill row by row: with 3 columns, index 4 lands in column 1 of row 1, both
            // counted from 0.
            const double x = gap + (index % columns) * (cell.width + gap);
            const double y = gap + (index / columns) * (cell.height + captionHeight + gap);
            // The save and restore pair undoes the translation, so the caption and the next item
            // are placed in sheet coordinates again.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            draw(cr, item.layout, item.environment, desktopBlue);
            cairo_restore(cr);
            // Limits the caption to one line of the cell's width, to keep it off its neighbours.
            captionSetting.width = cell.width;
            captionSetting.lineLimit = 1;
            PangoLayoutHandle caption = fonts_.createLayout(item.caption, captionSetting).layout;
            cairo_set_source_rgb(cr, 1, 1, 1);
            // The caption hangs below the full cell height, not the item's own, so captions in a
            // row line up under widgets of different sizes.
            cairo_move_to(cr, x, y + cell.height + 5);
            pango_cairo_show_layout(cr, caption.get());
        }
        // Releases the context before the surface it draws on is encoded.
        context.reset();
        std::string png;
        cairo_surface_write_to_png_stream(surface.get(), appendTo, &png);
        return png;
    }

    void draw(cairo_t* cairo, const WidgetLayout& layout, const EnvironmentValues& environment, const Color& tint) override {
        Renderer(fonts_, images_, environment, tint).draw(cairo, layout);
    }

    std::string renderSVG(const WidgetLayout& layout, const EnvironmentValues& environment, const Color& tint) override {
        // Declared outside the surface's scope because Cairo writes into it until the surface is
        // finished.
        std::string svg;
        {
            CairoSurface surface(cairo_svg_surface_create_for_stream(appendTo, &svg, layout.size.width, layout.size.height));
            {
                CairoContext cr(cairo_create(surface.get()));
                draw(cr.get(), layout, environment, tint);
            }
            // Finishing makes Cairo write out the rest of the document, so it has to come after
            // drawing and before svg is returned.
            cairo_surface_finish(surface.get());
        }
        return svg;
    }

private:
    FontLibrary fonts_;
    ImageLibrary images_;
};

}  // namespace

}  // namespace toolkit

// C linkage keeps the exported name unmangled, so it can be looked up by name in the loaded
// library. The caller owns the returned object; null means the fonts could not be set up, and the
// half-made object is destroyed here.
extern "C" toolkit::WidgetDrawing* toolkit_create_drawing() {
    auto drawing = std::make_unique<toolkit::CairoWidgetDrawing>();
    if (!drawing->valid()) return nullptr;
    return drawing.release();
}
