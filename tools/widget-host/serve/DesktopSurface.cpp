#include "DesktopSurface.hpp"

#include "ButtonAction.hpp"
#include "ControlStrip.hpp"
#include "DesktopWindow.hpp"
#include "EventLog.hpp"
#include "OutputNames.hpp"

#include <gtk-layer-shell.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace widgethost::serve {
namespace {

constexpr int edge = 16;  // points from the output's edges, and between widgets

// The desktop's colour scheme, in the widgets' rendering on the desktop. The layout does not depend on
// the pixels per point: one serves every output.
Look surfaceLook(const DesktopAppearance& appearance, toolkit::WidgetRenderingMode rendering) {
    return Look{appearance.scheme(), rendering, 1};
}

// A widget's size in whole points, rounded up so that nothing of it is cut.
int points(const nlohmann::json& size) { return static_cast<int>(std::ceil(size.get<double>())); }

}  // namespace

// One widget on the desktop: a layer surface of the widget's size, holding its accessibility elements as
// widgets of their own where they lie over the picture (not drawn: the picture shows them), so that a
// screen reader finds a panel named after the widget with its links, buttons and texts in their order,
// and a click on a link or button, or its accessible action, does what a tap does.
struct DesktopSurface::Panel {
    LiveDesktop& desktop;
    const DesktopAppearance& appearance;
    toolkit::WidgetRenderingMode rendering;
    UrlOpener& opener;
    std::size_t id;
    int width;
    int height;
    GtkWidget* window = nullptr;
    GtkWidget* elementsArea = nullptr;
    nlohmann::json shownElements = nullptr;
    cairo_region_t* clickArea = nullptr;  // the widget's rounded rectangle, in points

    ~Panel() {
        if (window) gtk_widget_destroy(window);
        if (clickArea) cairo_region_destroy(clickArea);
    }

    void show(GdkMonitor* output, int left, int top, const std::string& name, double cornerRadius) {
        window = makeDesktopWindow(output, left, top, width, height);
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
        clickArea = roundedArea(cornerRadius);
        gtk_widget_show_all(window);
    }

    // Clicks are the widget's only within its rounded rectangle: one on a transparent corner reaches what
    // lies below. The corners are cut in strips of one point.
    cairo_region_t* roundedArea(double cornerRadius) const {
        const int r = std::clamp(static_cast<int>(std::lround(cornerRadius)), 0, std::min(width, height) / 2);
        cairo_region_t* region = cairo_region_create();
        const cairo_rectangle_int_t middle{0, r, width, height - 2 * r};
        cairo_region_union_rectangle(region, &middle);
        for (int row = 0; row < r; ++row) {
            const double fromCentre = r - row - 0.5;
            const int inset = static_cast<int>(std::lround(r - std::sqrt(static_cast<double>(r) * r - fromCentre * fromCentre)));
            const cairo_rectangle_int_t strips[] = {{inset, row, width - 2 * inset, 1}, {inset, height - 1 - row, width - 2 * inset, 1}};
            for (const auto& strip : strips) cairo_region_union_rectangle(region, &strip);
        }
        return region;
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
                const toolkit::Point centre{frame[0].get<double>() + frame[2].get<double>() / 2, frame[1].get<double>() + frame[3].get<double>() / 2};
                onClicked(shown, [this, centre] { tap(centre.x, centre.y); });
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
        const auto hit = desktop.hitTest(id, surfaceLook(appearance, rendering), toolkit::Point{x, y});
        if (!hit || !*hit) return;
        const std::string& url = **hit;
        if (const auto opened = opener.open(url); !opened)
            logEvent("click on widget " + std::to_string(id) + ": not opening " + url + ": " + opened.reason());
        else
            logEvent("click on widget " + std::to_string(id) + ": opened " + url);
    }

    // The widget, drawn by the same Cairo code as `render` straight onto the window, whose context GTK
    // gives in points at the output's scale (and draws again when that changes); the accented rendering
    // tinted with the desktop's accent colour.
    void draw(GtkWidget*, cairo_t* cairo) {
        // The input region goes with every frame drawn: GTK gives a surface none again when the widgets over
        // it change.
        gtk_widget_input_shape_combine_region(window, clickArea);
        cairo_save(cairo);
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cairo, 0, 0, 0, 0);
        cairo_paint(cairo);
        cairo_restore(cairo);
        desktop.draw(id, surfaceLook(appearance, rendering), cairo, appearance.accent().value_or(toolkit::desktopBlue));
    }
};

foundation::Result<std::unique_ptr<DesktopSurface>> DesktopSurface::open(LiveDesktop& desktop, toolkit::WidgetRenderingMode rendering) {
    // The name screen readers know the host by.
    g_set_prgname("nesk-widget-host");
    g_set_application_name("nesk-widget-host");
    if (!gtk_init_check(nullptr, nullptr)) return foundation::Failure{"there is no display to show the widgets on"};
    if (!gtk_layer_is_supported() && !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        return foundation::Failure{"the display has no layer shell (a Wayland compositor such as sway is needed) and is not X11"};
    return std::unique_ptr<DesktopSurface>(new DesktopSurface(desktop, rendering));
}

DesktopSurface::DesktopSurface(LiveDesktop& desktop, toolkit::WidgetRenderingMode rendering) : desktop_(desktop), rendering_(rendering) {}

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
    // A new colour scheme or accent colour is a new look of every widget, and of the controls.
    appearance_ = std::make_unique<DesktopAppearance>([this] {
        for (const auto& panel : panels_) gtk_widget_queue_draw(panel->window);
        if (strip_) strip_->setScheme(appearance_->scheme());
    });
    // Changes come from the desktop's worker; the surface hears of them on the loop, once however many
    // came meanwhile.
    news_ = std::make_unique<LoopNews>(nullptr, [this] { update(); });
    listener_ = desktop_.listen([this] { news_->give(); });
    update();
}

std::vector<DesktopSurface::Spot> DesktopSurface::place(const std::vector<Item>& items) {
    // Each item's output: the one of its connector name, or the first. Items that share an output and an
    // anchor sit side by side, in rows as wide as the output holds, growing away from the anchor.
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
    for (std::size_t i = 0; i < items.size(); ++i) {
        GdkMonitor* output = outputNamed(items[i].output);
        const int anchor = items[i].anchor;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.output == output && g.anchor == anchor; });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{output, anchor, items[i].margin, {}});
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
            if (area.width > 0 && !rows.back().members.empty() && rows.back().width + edge + items[i].width > area.width - 2 * group.margin)
                rows.emplace_back();
            Row& row = rows.back();
            row.width += (row.members.empty() ? 0 : edge) + items[i].width;
            row.height = std::max(row.height, items[i].height);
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
                // Bottom-anchored items sit on the row's bottom line, the others on its top line.
                spots.push_back(Spot{i, group.output, x, line == 2 ? y + row.height - items[i].height : y});
                x += items[i].width + edge;
            }
            y += row.height + edge;
        }
    }
    std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.index < b.index; });
    // Items of different anchors that would overlap on a small output: a later one moves off an earlier
    // one, away from its anchor's edge (up for the bottom ones, down for the others), 16 points apart.
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const Item& item = items[spots[i].index];
        for (std::size_t tries = 0; tries <= i; ++tries) {
            const auto overlapped = std::find_if(spots.begin(), spots.begin() + static_cast<std::ptrdiff_t>(i), [&](const Spot& other) {
                const Item& placed = items[other.index];
                return other.output == spots[i].output && spots[i].x < other.x + placed.width + edge && other.x < spots[i].x + item.width + edge &&
                       spots[i].y < other.y + placed.height + edge && other.y < spots[i].y + item.height + edge;
            });
            if (overlapped == spots.begin() + static_cast<std::ptrdiff_t>(i)) break;
            spots[i].y = item.anchor / 3 == 2 ? overlapped->y - edge - item.height : overlapped->y + items[overlapped->index].height + edge;
        }
    }
    return spots;
}

void DesktopSurface::update(bool placeAgain) {
    if (placeAgain) {
        panels_.clear();
        strip_.reset();
    }
    const auto described = desktop_.describe(surfaceLook(*appearance_, rendering_));
    const auto& widgets = described["widgets"];
    std::vector<ControlStrip::Control> controls;
    for (const auto& control : described["controls"])
        controls.push_back({control["kind"].get<std::string>(), control["title"].get<std::string>(), control["name"].get<std::string>()});
    // The same widgets at the same sizes, and the same controls: only what they show changed.
    bool same = widgets.size() == panels_.size() && (strip_ ? strip_->controls() == controls : controls.empty());
    for (std::size_t i = 0; same && i < panels_.size(); ++i) {
        same = widgets[i]["id"].get<std::size_t>() == panels_[i]->id && points(widgets[i]["width"]) == panels_[i]->width &&
               points(widgets[i]["height"]) == panels_[i]->height;
    }
    if (same) {
        for (std::size_t i = 0; i < panels_.size(); ++i) {
            panels_[i]->rename(widgets[i]["name"].get<std::string>());
            panels_[i]->showElements(widgets[i]["elements"]);
            gtk_widget_queue_draw(panels_[i]->window);
        }
        return;
    }
    panels_.clear();
    strip_.reset();
    // The controls sit in the first output's top-right corner, where a control centre opens; placed after
    // the widgets, they are the ones that give way on an output too small for both.
    std::vector<Item> items;
    for (const auto& widget : widgets)
        items.push_back(Item{widget["output"].get<std::string>(), widget["anchor"].get<int>(), points(widget["margin"]),
                             points(widget["width"]), points(widget["height"])});
    if (!controls.empty()) {
        strip_ = std::make_unique<ControlStrip>(desktop_, std::move(controls), appearance_->scheme());
        items.push_back(Item{"", static_cast<int>(Anchor::topRight), edge, strip_->width(), strip_->height()});
    }
    std::string controlsAt;
    for (const auto& spot : place(items)) {
        if (spot.index == widgets.size()) {
            strip_->show(spot.output, spot.x, spot.y);
            controlsAt = " and the controls (" + std::to_string(strip_->width()) + " x " + std::to_string(strip_->height()) + " points at " +
                         std::to_string(spot.x) + ", " + std::to_string(spot.y) + ")";
            continue;
        }
        const auto& widget = widgets[spot.index];
        auto panel = std::unique_ptr<Panel>(new Panel{desktop_, *appearance_, rendering_, opener_, widget["id"].get<std::size_t>(),
                                                      points(widget["width"]), points(widget["height"]), nullptr, nullptr, nullptr});
        panel->show(spot.output, spot.x, spot.y, widget["name"].get<std::string>(), widget["cornerRadius"].get<double>());
        panel->showElements(widget["elements"]);
        panels_.push_back(std::move(panel));
    }
    logEvent("showing " + std::to_string(panels_.size()) + " widget" + (panels_.size() == 1 ? "" : "s") + controlsAt +
             " on the desktop (" + std::to_string(gdk_display_get_n_monitors(gdk_display_get_default())) + " outputs)");
}

}  // namespace widgethost::serve
