#include "DesktopSurface.hpp"

#include "EventLog.hpp"

#include <gtk-layer-shell.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace widgethost::serve {
namespace {

constexpr int edge = 16;  // points from the output's edges, and between widgets

// The desktop's colour scheme, in full colour.
Look surfaceLook(const DesktopAppearance& appearance, int scale) {
    return Look{appearance.scheme(), toolkit::WidgetRenderingMode::fullColor, static_cast<double>(scale)};
}

// A widget's size in whole points, rounded up so that nothing of it is cut.
int points(const nlohmann::json& size) { return static_cast<int>(std::ceil(size.get<double>())); }

cairo_surface_t* decodePNG(const std::string& png) {
    struct Source {
        const std::string& bytes;
        std::size_t at = 0;
    } source{png};
    return cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto& s = *static_cast<Source*>(closure);
            if (s.bytes.size() - s.at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, s.bytes.data() + s.at, length);
            s.at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &source);
}

}  // namespace

// One widget on the desktop: a layer surface of the widget's size.
struct DesktopSurface::Panel {
    LiveDesktop& desktop;
    const DesktopAppearance& appearance;
    std::size_t id;
    int width;
    int height;
    GtkWidget* window = nullptr;

    ~Panel() {
        if (window) gtk_widget_destroy(window);
    }

    void show(int left, const std::string& name) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        auto* asWindow = GTK_WINDOW(window);
        gtk_window_set_title(asWindow, name.c_str());
        gtk_layer_init_for_window(asWindow);
        gtk_layer_set_namespace(asWindow, "nesk-widget");
        gtk_layer_set_layer(asWindow, GTK_LAYER_SHELL_LAYER_BOTTOM);
        gtk_layer_set_keyboard_mode(asWindow, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
        gtk_layer_set_margin(asWindow, GTK_LAYER_SHELL_EDGE_TOP, edge);
        gtk_layer_set_margin(asWindow, GTK_LAYER_SHELL_EDGE_LEFT, left);
        // Transparent, so that the widget's rounded corners show the wallpaper.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
        gtk_widget_set_size_request(window, width, height);
        gtk_window_set_default_size(asWindow, width, height);
        g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t* cairo, gpointer data) -> gboolean {
                             static_cast<Panel*>(data)->draw(drawn, cairo);
                             return TRUE;
                         }),
                         this);
        gtk_widget_show(window);
    }

    // The picture at the window's scale: GTK draws again, at the new scale, when the output's changes.
    void draw(GtkWidget* drawn, cairo_t* cairo) {
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cairo, 0, 0, 0, 0);
        cairo_paint(cairo);
        const int scale = gtk_widget_get_scale_factor(drawn);
        const auto png = desktop.picture(id, surfaceLook(appearance, scale));
        if (!png) return;
        cairo_surface_t* picture = decodePNG(*png);
        if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_set_device_scale(picture, scale, scale);
            cairo_set_source_surface(cairo, picture, 0, 0);
            cairo_paint(cairo);
        }
        cairo_surface_destroy(picture);
    }
};

foundation::Result<std::unique_ptr<DesktopSurface>> DesktopSurface::open(LiveDesktop& desktop) {
    if (!gtk_init_check(nullptr, nullptr)) return foundation::Failure{"there is no display to show the widgets on"};
    if (!gtk_layer_is_supported())
        return foundation::Failure{"the display has no layer shell (a Wayland compositor such as sway is needed)"};
    return std::unique_ptr<DesktopSurface>(new DesktopSurface(desktop));
}

DesktopSurface::DesktopSurface(LiveDesktop& desktop) : desktop_(desktop), alive_(std::make_shared<bool>(true)) {}

DesktopSurface::~DesktopSurface() {
    if (listener_ != 0) desktop_.stopListening(listener_);
}

void DesktopSurface::show() {
    // Changes come from the desktop's worker; the surface hears of them on the loop, once however many
    // came meanwhile.
    struct News {
        std::weak_ptr<bool> alive;
        std::shared_ptr<std::atomic<bool>> posted;
        DesktopSurface* surface;
    };
    // A new colour scheme is a new look of every widget.
    appearance_ = std::make_unique<DesktopAppearance>([this] {
        for (const auto& panel : panels_) gtk_widget_queue_draw(panel->window);
    });
    auto posted = std::make_shared<std::atomic<bool>>(false);
    listener_ = desktop_.listen([news = News{alive_, posted, this}] {
        if (news.posted->exchange(true)) return;
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                const auto& arrived = *static_cast<News*>(data);
                arrived.posted->store(false);
                if (!arrived.alive.expired()) arrived.surface->update();
                return G_SOURCE_REMOVE;
            },
            new News(news), [](gpointer data) { delete static_cast<News*>(data); });
    });
    update();
}

void DesktopSurface::update() {
    const auto described = desktop_.describe(surfaceLook(*appearance_, 1));
    bool same = described["widgets"].size() == panels_.size();
    for (std::size_t i = 0; same && i < panels_.size(); ++i) {
        const auto& widget = described["widgets"][i];
        same = widget["id"].get<std::size_t>() == panels_[i]->id && points(widget["width"]) == panels_[i]->width &&
               points(widget["height"]) == panels_[i]->height;
    }
    if (same) {
        for (const auto& panel : panels_) gtk_widget_queue_draw(panel->window);
        return;
    }
    panels_.clear();
    int left = edge;
    for (const auto& widget : described["widgets"]) {
        auto panel = std::unique_ptr<Panel>(new Panel{desktop_, *appearance_, widget["id"].get<std::size_t>(), points(widget["width"]), points(widget["height"])});
        panel->show(left, widget["name"].get<std::string>());
        left += panel->width + edge;
        panels_.push_back(std::move(panel));
    }
    logEvent("showing " + std::to_string(panels_.size()) + " widget" + (panels_.size() == 1 ? "" : "s") + " on the desktop");
}

}  // namespace widgethost::serve
