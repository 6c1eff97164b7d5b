#include "ControlStrip.hpp"

#include "ButtonAction.hpp"
#include "ControlLook.hpp"
#include "DesktopWindow.hpp"
#include "EditTexts.hpp"
#include "EventLog.hpp"
#include "RoundedPath.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace widgethost::serve {
namespace {

constexpr int imagePoints = static_cast<int>(ControlLook::imagePoints);
constexpr int maxTitleCharacters = 16;  // a title is ellipsized past this many

// A colour in CSS, its opacity in hundredths written out by hand (the host's numeric locale may write a
// decimal comma, which CSS does not read).
std::string rgba(const ControlLook::Rgba& c) {
    const int hundredths = static_cast<int>(c.alpha * 100 + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %d.%02d)", c.red, c.green, c.blue, hundredths / 100, hundredths % 100);
    return text;
}

std::string px(double points) { return std::to_string(static_cast<int>(points)) + "px"; }

// The look of the page's control centre, on the desktop, as ControlLook gives it (`render` of a control
// draws the same button). The title's face is named, so that the strip does not take whatever face the
// display's toolkit settings name (X11's and Wayland's differ).
std::string css() {
    using L = ControlLook;
    return ".nesk-controls { background-color: " + rgba(L::strip[0]) + "; border-radius: " + px(L::stripRadius) + "; padding: " +
           px(L::stripPadding) + "; }\n"
           ".nesk-controls.dark { background-color: " + rgba(L::strip[1]) + "; }\n"
           ".nesk-control { min-width: " + px(L::contentWidth) + "; padding: " + px(L::paddingTop) + " " + px(L::paddingSide) +
           "; border-radius: " + px(L::buttonRadius) + "; border: none; box-shadow: none; background-image: none; background-color: " +
           rgba(L::button[0]) + "; color: " + rgba(L::title[0]) + "; }\n"
           ".nesk-control:hover { background-color: " + rgba(L::buttonHovered[0]) + "; }\n"
           ".nesk-controls.dark .nesk-control { background-color: " + rgba(L::button[1]) + "; color: " + rgba(L::title[1]) + "; }\n"
           ".nesk-controls.dark .nesk-control:hover { background-color: " + rgba(L::buttonHovered[1]) + "; }\n"
           ".nesk-control label { font-family: \"" + L::titleFace + "\"; font-size: " + px(L::titlePoints) + "; font-weight: normal; }\n"
           ".nesk-control.nesk-edit { min-width: 0; min-height: 0; padding: " + px(L::editPadding) + "; }\n";
}

// The edit button's glyph, in the title's colour of the scheme (dark or not): four rounded squares in a
// grid of two by two, filling the glyph's box of ControlLook::editGlyphPoints.
void paintEditGlyph(cairo_t* cairo, bool dark) {
    constexpr double side = ControlLook::editGlyphPoints;
    constexpr double gap = side / 5;             // between the squares
    constexpr double square = (side - gap) / 2;  // each square's side
    constexpr double radius = square / 4;
    const auto& colour = ControlLook::title[dark ? 1 : 0];
    cairo_set_source_rgba(cairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha);
    for (const double x : {0.0, square + gap})
        for (const double y : {0.0, square + gap}) roundedRectangle(cairo, x, y, square, square, radius);
    cairo_fill(cairo);
}

// Styles widget with the strip's style sheet, as one of className (none: by what it is within the strip).
void styled(GtkWidget* widget, GtkCssProvider* style, const char* className = nullptr) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(style), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (className) gtk_style_context_add_class(context, className);
}

// A control's image, drawn from its SVG at scale pixels per point, inverted on a dark strip (the images
// are dark glyphs); nothing when it cannot be read.
cairo_surface_t* controlImage(const std::string& svg, int scale, bool dark) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (!loader) return nullptr;
    gdk_pixbuf_loader_set_size(loader, imagePoints * scale, imagePoints * scale);
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    cairo_surface_t* image = nullptr;
    if (pixbuf && gdk_pixbuf_get_has_alpha(pixbuf) && gdk_pixbuf_get_n_channels(pixbuf) == 4) {
        GdkPixbuf* shown = gdk_pixbuf_copy(pixbuf);
        if (dark) {
            guchar* pixels = gdk_pixbuf_get_pixels(shown);
            const int stride = gdk_pixbuf_get_rowstride(shown);
            for (int y = 0; y < gdk_pixbuf_get_height(shown); ++y)
                for (int x = 0; x < gdk_pixbuf_get_width(shown); ++x)
                    for (int channel = 0; channel < 3; ++channel) {
                        guchar& value = pixels[y * stride + x * 4 + channel];
                        value = static_cast<guchar>(255 - value);
                    }
        }
        image = gdk_cairo_surface_create_from_pixbuf(shown, scale, nullptr);
        g_object_unref(shown);
    }
    if (!read) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return image;
}

}  // namespace

ControlStrip::ControlStrip(LiveDesktop& desktop, std::vector<Control> controls, toolkit::ColorScheme scheme, std::function<void()> onEdit)
    : desktop_(desktop), controls_(std::move(controls)), scheme_(scheme), style_(gtk_css_provider_new()) {
    gtk_css_provider_load_from_data(style_, css().c_str(), -1, nullptr);
    content_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, static_cast<int>(ControlLook::stripSpacing));
    g_object_ref_sink(content_);
    styled(content_, style_, "nesk-controls");
    setScheme(scheme);
    AtkObject* panel = gtk_widget_get_accessible(content_);
    atk_object_set_role(panel, ATK_ROLE_PANEL);
    atk_object_set_name(panel, "Controls");
    for (const auto& control : controls_) {
        GtkWidget* button = gtk_button_new();
        styled(button, style_, "nesk-control");
        gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
        gtk_widget_set_focus_on_click(button, FALSE);
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<int>(ControlLook::spacing));
        GtkWidget* image = gtk_image_new();
        gtk_widget_set_size_request(image, imagePoints, imagePoints);
        GtkWidget* title = gtk_label_new(control.title.c_str());
        // However long the extension's title, the strip stays a strip.
        gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
        gtk_label_set_max_width_chars(GTK_LABEL(title), maxTitleCharacters);
        styled(title, style_);
        gtk_box_pack_start(GTK_BOX(column), image, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(column), title, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(button), column);
        AtkObject* accessible = gtk_widget_get_accessible(button);
        atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON);
        atk_object_set_name(accessible, control.name.c_str());
        onClicked(button, [desktop = &desktop_, kind = control.kind] {
            // How it went is said once the extension has answered, from the desktop's worker.
            desktop->press(kind, [kind](const LiveDesktop::PressResult& result) {
                if (result.outcome != LiveDesktop::PressResult::Outcome::pressed) logEvent("press of " + kind + " on the desktop: " + result.reason);
            });
        });
        gtk_box_pack_start(GTK_BOX(content_), button, FALSE, FALSE, 0);
        images_.push_back(image);
    }
    // The edit button: its glyph alone, drawn in the strip's scheme; its tooltip says what it does, and is
    // its name for screen readers.
    GtkWidget* edit = gtk_button_new();
    styled(edit, style_, "nesk-control");
    gtk_style_context_add_class(gtk_widget_get_style_context(edit), "nesk-edit");
    gtk_button_set_relief(GTK_BUTTON(edit), GTK_RELIEF_NONE);
    gtk_widget_set_focus_on_click(edit, FALSE);
    gtk_widget_set_valign(edit, GTK_ALIGN_CENTER);
    const std::string editText = edittext::editTheDesktop();
    gtk_widget_set_tooltip_text(edit, editText.c_str());
    editGlyph_ = gtk_drawing_area_new();
    const int glyphPoints = static_cast<int>(ControlLook::editGlyphPoints);
    gtk_widget_set_size_request(editGlyph_, glyphPoints, glyphPoints);
    g_signal_connect(editGlyph_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer data) -> gboolean {
                         paintEditGlyph(cairo, static_cast<ControlStrip*>(data)->scheme_ == toolkit::ColorScheme::dark);
                         return TRUE;
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(edit), editGlyph_);
    AtkObject* editAccessible = gtk_widget_get_accessible(edit);
    atk_object_set_role(editAccessible, ATK_ROLE_PUSH_BUTTON);
    atk_object_set_name(editAccessible, editText.c_str());
    onClicked(edit, [onEdit = std::move(onEdit)] {
        if (onEdit) onEdit();
    });
    gtk_box_pack_start(GTK_BOX(content_), edit, FALSE, FALSE, 0);
    gtk_widget_show_all(content_);
    GtkRequisition size{0, 0};
    gtk_widget_get_preferred_size(content_, nullptr, &size);
    width_ = std::max(1, size.width);
    height_ = std::max(1, size.height);
}

ControlStrip::~ControlStrip() {
    if (window_) gtk_widget_destroy(window_);
    g_object_unref(content_);
    g_object_unref(style_);
}

void ControlStrip::show(GdkMonitor* output, int left, int top) {
    if (window_) {
        moveDesktopWindow(window_, output, left, top);
        return;
    }
    window_ = makeDesktopWindow(output, left, top, width_, height_);
    gtk_window_set_title(GTK_WINDOW(window_), "Controls");
    gtk_container_add(GTK_CONTAINER(window_), content_);
    // The images at the output's scale, and again when it changes.
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                         static_cast<ControlStrip*>(data)->showImages();
                     }),
                     this);
    gtk_widget_show_all(window_);
    showImages();
}

void ControlStrip::setScheme(toolkit::ColorScheme scheme) {
    scheme_ = scheme;
    GtkStyleContext* context = gtk_widget_get_style_context(content_);
    if (scheme == toolkit::ColorScheme::dark)
        gtk_style_context_add_class(context, "dark");
    else
        gtk_style_context_remove_class(context, "dark");
    if (editGlyph_) gtk_widget_queue_draw(editGlyph_);
    if (window_) showImages();
}

void ControlStrip::showImages() {
    const int scale = gtk_widget_get_scale_factor(window_);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        cairo_surface_t* image = nullptr;
        if (const auto svg = desktop_.controlImage(controls_[i].kind)) image = controlImage(*svg, scale, scheme_ == toolkit::ColorScheme::dark);
        gtk_image_set_from_surface(GTK_IMAGE(images_[i]), image);
        if (image) cairo_surface_destroy(image);
    }
}

}  // namespace widgethost::serve
