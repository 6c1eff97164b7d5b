#include "DesktopSurface.hpp"

#include "EventLog.hpp"
#include "OutputNames.hpp"

#include <gtk-layer-shell.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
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

// One widget on the desktop: a layer surface of the widget's size, holding its accessibility elements as
// widgets of their own where they lie over the picture (not drawn: the picture shows them), so that a
// screen reader finds a panel named after the widget with its links, buttons and texts in their order,
// and a click on a link or button, or its accessible action, does what a tap does.
struct DesktopSurface::Panel {
    LiveDesktop& desktop;
    const DesktopAppearance& appearance;
    UrlOpener& opener;
    std::size_t id;
    int width;
    int height;
    GtkWidget* window = nullptr;
    GtkWidget* elementsArea = nullptr;
    nlohmann::json shownElements = nullptr;

    ~Panel() {
        if (window) gtk_widget_destroy(window);
    }

    void show(GdkMonitor* output, int left, int top, const std::string& name) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        auto* asWindow = GTK_WINDOW(window);
        if (gtk_layer_is_supported()) {
            gtk_layer_init_for_window(asWindow);
            gtk_layer_set_namespace(asWindow, "nesk-widget");
            gtk_layer_set_layer(asWindow, GTK_LAYER_SHELL_LAYER_BOTTOM);
            gtk_layer_set_keyboard_mode(asWindow, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
            gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
            gtk_layer_set_anchor(asWindow, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
            if (output) gtk_layer_set_monitor(asWindow, output);
            gtk_layer_set_margin(asWindow, GTK_LAYER_SHELL_EDGE_TOP, top);
            gtk_layer_set_margin(asWindow, GTK_LAYER_SHELL_EDGE_LEFT, left);
        } else {
            // X11: a borderless window of the desktop type, below the others, on every workspace, in no
            // taskbar or pager, never focused, at its place on its output.
            gtk_window_set_type_hint(asWindow, GDK_WINDOW_TYPE_HINT_DESKTOP);
            gtk_window_set_decorated(asWindow, FALSE);
            gtk_window_set_keep_below(asWindow, TRUE);
            gtk_window_stick(asWindow);
            gtk_window_set_skip_taskbar_hint(asWindow, TRUE);
            gtk_window_set_skip_pager_hint(asWindow, TRUE);
            gtk_window_set_accept_focus(asWindow, FALSE);
            gtk_window_set_focus_on_map(asWindow, FALSE);
            GdkRectangle area{0, 0, 0, 0};
            if (output) gdk_monitor_get_geometry(output, &area);
            gtk_window_move(asWindow, area.x + left, area.y + top);
        }
        // Transparent, so that the widget's rounded corners show the wallpaper.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
        gtk_widget_set_size_request(window, width, height);
        gtk_window_set_default_size(asWindow, width, height);
        // The picture is all that is drawn: the elements over it are for input and the accessibility tree.
        g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t* cairo, gpointer data) -> gboolean {
                             static_cast<Panel*>(data)->draw(drawn, cairo);
                             return TRUE;
                         }),
                         this);
        elementsArea = gtk_fixed_new();
        atk_object_set_role(gtk_widget_get_accessible(elementsArea), ATK_ROLE_PANEL);
        rename(name);
        gtk_container_add(GTK_CONTAINER(window), elementsArea);
        gtk_widget_show_all(window);
    }

    // The widget's name (its kind until the extension has described it).
    void rename(const std::string& name) {
        gtk_window_set_title(GTK_WINDOW(window), name.c_str());
        atk_object_set_name(gtk_widget_get_accessible(elementsArea), name.c_str());
    }

    // The elements as `a11y` lists them: links and buttons as buttons (a link with the link role), the
    // rest as labels.
    void showElements(const nlohmann::json& elements) {
        if (elements == shownElements) return;
        shownElements = elements;
        gtk_container_foreach(GTK_CONTAINER(elementsArea), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
        for (const auto& element : elements) {
            const std::string role = element["role"].get<std::string>();
            const std::string label = element["label"].get<std::string>();
            const auto& frame = element["frame"];
            GtkWidget* shown = nullptr;
            AtkRole atkRole = ATK_ROLE_LABEL;
            if (role == "link" || role == "button") {
                shown = gtk_button_new();
                atkRole = role == "link" ? ATK_ROLE_LINK : ATK_ROLE_PUSH_BUTTON;
                // Its centre is where its click is hit-tested.
                struct Target {
                    Panel* panel;
                    toolkit::Point centre;
                };
                g_signal_connect_data(
                    shown, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                        const auto& target = *static_cast<Target*>(data);
                        target.panel->tap(target.centre.x, target.centre.y);
                    }),
                    new Target{this, {frame[0].get<double>() + frame[2].get<double>() / 2, frame[1].get<double>() + frame[3].get<double>() / 2}},
                    [](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags{});
                // The pointer becomes a hand over what opens something.
                g_signal_connect(shown, "realize", G_CALLBACK(+[](GtkWidget* button, gpointer) {
                                     GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(button), "pointer");
                                     gdk_window_set_cursor(gtk_button_get_event_window(GTK_BUTTON(button)), hand);
                                     if (hand) g_object_unref(hand);
                                 }),
                                 nullptr);
            } else {
                shown = gtk_label_new(label.c_str());
                atkRole = role == "header" ? ATK_ROLE_HEADING : role == "image" ? ATK_ROLE_IMAGE : ATK_ROLE_LABEL;
            }
            AtkObject* accessible = gtk_widget_get_accessible(shown);
            atk_object_set_role(accessible, atkRole);
            atk_object_set_name(accessible, label.c_str());
            gtk_widget_set_size_request(shown, std::max(1, points(frame[2])), std::max(1, points(frame[3])));
            gtk_fixed_put(GTK_FIXED(elementsArea), shown, static_cast<int>(frame[0].get<double>()), static_cast<int>(frame[1].get<double>()));
            gtk_widget_show(shown);
        }
    }

    // A click at (x, y) points: what the page's tap does.
    void tap(double x, double y) {
        const auto hit = desktop.hitTest(id, surfaceLook(appearance, 1), toolkit::Point{x, y});
        if (!hit || !*hit) return;
        const std::string& url = **hit;
        if (const auto opened = opener.open(url); !opened)
            logEvent("click on widget " + std::to_string(id) + ": not opening " + url + ": " + opened.reason());
        else
            logEvent("click on widget " + std::to_string(id) + ": opened " + url);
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
    // The name screen readers know the host by.
    g_set_prgname("nesk-widget-host");
    g_set_application_name("nesk-widget-host");
    if (!gtk_init_check(nullptr, nullptr)) return foundation::Failure{"there is no display to show the widgets on"};
    if (!gtk_layer_is_supported() && !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        return foundation::Failure{"the display has no layer shell (a Wayland compositor such as sway is needed) and is not X11"};
    return std::unique_ptr<DesktopSurface>(new DesktopSurface(desktop));
}

DesktopSurface::DesktopSurface(LiveDesktop& desktop) : desktop_(desktop) {}

// Once the display has told all there is of the change (the new output's name and size come after it).
void DesktopSurface::placeAgainSoon() {
    if (placing_ != 0) return;
    placing_ = g_timeout_add(100, [](gpointer data) -> gboolean {
        auto& surface = *static_cast<DesktopSurface*>(data);
        surface.placing_ = 0;
        // Only a change of the outputs themselves: asking their names makes the display say they
        // changed, with nothing changed.
        if (outputsNow() != surface.outputs_) surface.update(true);
        return G_SOURCE_REMOVE;
    }, this);
}

// The outputs as the widgets' places depend on them: each one's place and size.
std::vector<std::array<int, 4>> DesktopSurface::outputsNow() {
    std::vector<std::array<int, 4>> outputs;
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area{0, 0, 0, 0};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        outputs.push_back({area.x, area.y, area.width, area.height});
    }
    return outputs;
}

DesktopSurface::~DesktopSurface() {
    if (placing_ != 0) g_source_remove(placing_);
    g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
    g_signal_handlers_disconnect_by_data(gdk_display_get_default(), this);
    if (listener_ != 0) desktop_.stopListening(listener_);
}

void DesktopSurface::show() {
    // Outputs that come, go or change their size or scale: the widgets are placed again.
    g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(+[](GdkScreen*, gpointer data) {
                         static_cast<DesktopSurface*>(data)->placeAgainSoon();
                     }),
                     this);
    for (const char* change : {"monitor-added", "monitor-removed"})
        g_signal_connect(gdk_display_get_default(), change, G_CALLBACK(+[](GdkDisplay*, GdkMonitor*, gpointer data) {
                             static_cast<DesktopSurface*>(data)->placeAgainSoon();
                         }),
                         this);
    // A new colour scheme is a new look of every widget.
    appearance_ = std::make_unique<DesktopAppearance>([this] {
        for (const auto& panel : panels_) gtk_widget_queue_draw(panel->window);
    });
    // Changes come from the desktop's worker; the surface hears of them on the loop, once however many
    // came meanwhile.
    news_ = std::make_unique<LoopNews>(nullptr, [this] { update(); });
    listener_ = desktop_.listen([this] { news_->give(); });
    update();
}

std::vector<DesktopSurface::Spot> DesktopSurface::place(const nlohmann::json& widgets) {
    // Each widget's output: the one of its connector name, or the first. Widgets that share an output and
    // an anchor sit side by side, in rows as wide as the output holds, growing away from the anchor.
    GdkDisplay* display = gdk_display_get_default();
    outputs_ = outputsNow();
    const auto names = outputNames(display);
    GdkMonitor* first = gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
    const auto outputNamed = [&](const std::string& name) {
        for (const auto& [monitor, connector] : names)
            if (!name.empty() && connector == name) return monitor;
        return first;
    };
    struct Group {
        GdkMonitor* output;
        int anchor;
        int margin;
        std::vector<std::size_t> members;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        GdkMonitor* output = outputNamed(widgets[i]["output"].get<std::string>());
        const int anchor = widgets[i]["anchor"].get<int>();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.output == output && g.anchor == anchor; });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{output, anchor, points(widgets[i]["margin"]), {}});
        group->members.push_back(i);
    }
    std::vector<Spot> spots;
    for (const auto& group : groups) {
        GdkRectangle area{0, 0, 0, 0};
        if (group.output) gdk_monitor_get_geometry(group.output, &area);
        // The rows, as widths, heights and their members.
        struct Row {
            int width = 0;
            int height = 0;
            std::vector<std::size_t> members;
        };
        std::vector<Row> rows(1);
        for (const std::size_t i : group.members) {
            const int width = points(widgets[i]["width"]);
            const int height = points(widgets[i]["height"]);
            if (area.width > 0 && !rows.back().members.empty() && rows.back().width + edge + width > area.width - 2 * group.margin)
                rows.emplace_back();
            Row& row = rows.back();
            row.width += (row.members.empty() ? 0 : edge) + width;
            row.height = std::max(row.height, height);
            row.members.push_back(i);
        }
        int total = -edge;
        for (const auto& row : rows) total += row.height + edge;
        const int column = group.anchor % 3;  // left, centre, right
        const int line = group.anchor / 3;    // top, middle, bottom
        int y = line == 0 ? group.margin : line == 1 ? (area.height - total) / 2 : area.height - group.margin - total;
        for (const auto& row : rows) {
            int x = column == 0 ? group.margin : column == 1 ? (area.width - row.width) / 2 : area.width - group.margin - row.width;
            for (const std::size_t i : row.members) {
                // Bottom-anchored widgets sit on the row's bottom line, the others on its top line.
                const int height = points(widgets[i]["height"]);
                spots.push_back(Spot{i, group.output, x, line == 2 ? y + row.height - height : y});
                x += points(widgets[i]["width"]) + edge;
            }
            y += row.height + edge;
        }
    }
    std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.index < b.index; });
    return spots;
}

void DesktopSurface::update(bool placeAgain) {
    if (placeAgain) panels_.clear();
    const auto described = desktop_.describe(surfaceLook(*appearance_, 1));
    bool same = described["widgets"].size() == panels_.size();
    for (std::size_t i = 0; same && i < panels_.size(); ++i) {
        const auto& widget = described["widgets"][i];
        same = widget["id"].get<std::size_t>() == panels_[i]->id && points(widget["width"]) == panels_[i]->width &&
               points(widget["height"]) == panels_[i]->height;
    }
    if (same) {
        for (std::size_t i = 0; i < panels_.size(); ++i) {
            panels_[i]->rename(described["widgets"][i]["name"].get<std::string>());
            panels_[i]->showElements(described["widgets"][i]["elements"]);
            gtk_widget_queue_draw(panels_[i]->window);
        }
        return;
    }
    panels_.clear();
    for (const auto& spot : place(described["widgets"])) {
        const auto& widget = described["widgets"][spot.index];
        auto panel = std::unique_ptr<Panel>(new Panel{desktop_, *appearance_, opener_, widget["id"].get<std::size_t>(), points(widget["width"]),
                                                      points(widget["height"]), nullptr, nullptr, nullptr});
        panel->show(spot.output, spot.x, spot.y, widget["name"].get<std::string>());
        panel->showElements(widget["elements"]);
        panels_.push_back(std::move(panel));
    }
    logEvent("showing " + std::to_string(panels_.size()) + " widget" + (panels_.size() == 1 ? "" : "s") + " on the desktop (" +
             std::to_string(gdk_display_get_n_monitors(gdk_display_get_default())) + " outputs)");
}

}  // namespace widgethost::serve
