#include "WidgetPanel.hpp"

#include "ActionPanel.hpp"
#include "ButtonAction.hpp"
#include "DesktopWindow.hpp"
#include "EditTexts.hpp"
#include "EventLog.hpp"
#include "RoundedPath.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace widgethost::serve {
namespace {

// The remove button on an edited widget's top-left corner: its centre and radius, in points.
constexpr double removeCentre = 13;
constexpr double removeRadius = 10;
// The focus ring's width, in points.
constexpr double ringWidth = 3;


}  // namespace

DesktopSurface::Panel::Panel(DesktopSurface& owner, std::string widgetId, Placement widgetPlacement, std::string widgetName,
                             std::uint64_t shownGeneration, double radius, int shownWidth, int shownHeight)
    : surface(owner), id(std::move(widgetId)), placement(std::move(widgetPlacement)), name(std::move(widgetName)), generation(shownGeneration),
      cornerRadius(radius), width(shownWidth), height(shownHeight) {}

DesktopSurface::Panel::~Panel() {
    if (making != 0) g_source_remove(making);
    if (dragging) g_object_unref(dragging);
    if (menuPress) g_object_unref(menuPress);
    if (window) gtk_widget_destroy(window);
    if (clickArea) cairo_region_destroy(clickArea);
    forgetPicture();
}

// What it shows has changed: it is drawn anew on the window's next paint.
void DesktopSurface::Panel::forgetPicture() {
    if (picture) cairo_surface_destroy(picture);
    picture = nullptr;
    pictureScale = 0;
}

void DesktopSurface::Panel::show(GdkMonitor* monitor, int atLeft, int atTop) {
    window = makeDesktopWindow(monitor, atLeft, atTop, width, height);
    // The picture is all that is drawn: the elements over it are for input and the accessibility tree.
    g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t* cairo, gpointer data) -> gboolean {
                         static_cast<Panel*>(data)->draw(drawn, cairo);
                         return TRUE;
                     }),
                     this);
    elementsArea = makeActionPanel();
    gtk_layout_set_size(GTK_LAYOUT(elementsArea), static_cast<unsigned>(width), static_cast<unsigned>(height));
    atk_object_set_role(gtk_widget_get_accessible(elementsArea), ATK_ROLE_PANEL);
    rename(name);
    gtk_container_add(GTK_CONTAINER(window), elementsArea);
    clickArea = roundedArea();

    // A right-click opens the widget's menu, edited or not; it is heard before the elements under it.
    menuPress = gtk_gesture_multi_press_new(window);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(menuPress), GDK_BUTTON_SECONDARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(menuPress), GTK_PHASE_CAPTURE);
    g_signal_connect(menuPress, "pressed", G_CALLBACK(+[](GtkGestureMultiPress* press, int, double, double, gpointer data) {
                         auto& panel = *static_cast<Panel*>(data);
                         gtk_gesture_set_state(GTK_GESTURE(press), GTK_EVENT_SEQUENCE_CLAIMED);
                         panel.surface.openMenu(panel.id, false);
                     }),
                     this);
    // A press that drags it, while it is edited: taken before the links under it, which open nothing then.
    dragging = gtk_gesture_drag_new(window);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(dragging), GDK_BUTTON_PRIMARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(dragging), GTK_PHASE_NONE);
    g_signal_connect(dragging, "drag-begin", G_CALLBACK(+[](GtkGestureDrag* gesture, double x, double y, gpointer data) {
                         auto& panel = *static_cast<Panel*>(data);
                         // The remove button takes its own clicks.
                         if (panel.onRemoveButton(x, y)) {
                             gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
                             return;
                         }
                         gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
                         panel.pressX = x;
                         panel.pressY = y;
                         panel.surface.dragBegan(panel.id);
                     }),
                     this);
    g_signal_connect(dragging, "drag-update", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, gpointer data) {
                         auto& panel = *static_cast<Panel*>(data);
                         panel.surface.dragMoved(panel.id, panel.pressX + dx, panel.pressY + dy);
                     }),
                     this);
    g_signal_connect(dragging, "drag-end", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, gpointer data) {
                         auto& panel = *static_cast<Panel*>(data);
                         panel.surface.dragEnded(panel.id, panel.pressX + dx, panel.pressY + dy);
                     }),
                     this);
    gtk_widget_show_all(window);
    if (surface.editing_) setEditing(true);
}

// Clicks are the widget's only within its rounded rectangle: one on a transparent corner reaches what
// lies below. The corners are cut in strips of one point.
cairo_region_t* DesktopSurface::Panel::roundedArea() const {
    const int r = std::isfinite(cornerRadius) ? std::clamp(static_cast<int>(std::lround(std::min(cornerRadius, 1e6))), 0, std::min(width, height) / 2) : 0;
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
void DesktopSurface::Panel::rename(const std::string& newName) {
    const bool renamed = newName != name;
    name = newName;
    gtk_window_set_title(GTK_WINDOW(window), name.c_str());
    atk_object_set_name(gtk_widget_get_accessible(elementsArea), name.c_str());
    if (removeButton && renamed) atk_object_set_name(gtk_widget_get_accessible(removeButton), edittext::removeNamed(name).c_str());
}

// The elements as `a11y` lists them: links and buttons as buttons (a link with the link role), the
// rest as labels. Elements that did not change keep the objects they have; new ones are made a batch
// at a time, between frames, so that making hundreds never holds the loop up for long.
void DesktopSurface::Panel::showElements(const std::vector<ShownElement>& elements) {
    if (elements == shownElements) return;
    shownElements = elements;
    made = 0;
    // The remove button is the edit mode's, not an element.
    gtk_container_foreach(GTK_CONTAINER(elementsArea), [](GtkWidget* child, gpointer data) {
        if (child != static_cast<Panel*>(data)->removeButton) gtk_widget_destroy(child);
    }, this);
    if (making == 0 && makeBatch())
        making = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer data) -> gboolean {
            auto& panel = *static_cast<Panel*>(data);
            if (panel.makeBatch()) return G_SOURCE_CONTINUE;
            panel.making = 0;
            return G_SOURCE_REMOVE;
        }, this, nullptr);
}

// Makes the next elements; whether some are left.
bool DesktopSurface::Panel::makeBatch() {
    constexpr std::size_t batch = 32;
    for (const std::size_t end = std::min(shownElements.size(), made + batch); made < end; ++made) makeElement(shownElements[made]);
    // The remove button stays over the elements, first for screen readers.
    if (removeButton) gdk_window_raise(gtk_widget_get_window(removeButton));
    return made < shownElements.size();
}

void DesktopSurface::Panel::makeElement(const ShownElement& element) {
    using Role = ShownElement::Role;
    const auto& frame = element.frame;
    GtkWidget* shown = nullptr;
    AtkRole atkRole = ATK_ROLE_LABEL;
    if (element.role == Role::link || element.role == Role::button) {
        shown = gtk_button_new();
        atkRole = element.role == Role::link ? ATK_ROLE_LINK : ATK_ROLE_PUSH_BUTTON;
        // A link opens what it names; any other button what a tap at its centre reaches.
        const toolkit::Point centre{frame.x + frame.width / 2, frame.y + frame.height / 2};
        onClicked(shown, [this, centre, destination = element.destination] {
            // An edited widget opens nothing.
            if (editing) return;
            if (destination) open(*destination);
            else tap(centre.x, centre.y);
        });
        // The pointer becomes a hand over what opens something.
        g_signal_connect(shown, "realize", G_CALLBACK(+[](GtkWidget* button, gpointer) {
                             GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(button), "pointer");
                             gdk_window_set_cursor(gtk_button_get_event_window(GTK_BUTTON(button)), hand);
                             if (hand) g_object_unref(hand);
                         }),
                         nullptr);
    } else {
        // Sized by its frame, the text as drawn, not by its whole string.
        shown = gtk_label_new(element.label.c_str());
        gtk_label_set_ellipsize(GTK_LABEL(shown), PANGO_ELLIPSIZE_END);
        gtk_label_set_width_chars(GTK_LABEL(shown), 0);
        atkRole = element.role == Role::header ? ATK_ROLE_HEADING : element.role == Role::image ? ATK_ROLE_IMAGE : ATK_ROLE_LABEL;
    }
    AtkObject* accessible = gtk_widget_get_accessible(shown);
    atk_object_set_role(accessible, atkRole);
    atk_object_set_name(accessible, element.label.c_str());
    gtk_widget_set_size_request(shown, std::max(1, static_cast<int>(std::ceil(frame.width))), std::max(1, static_cast<int>(std::ceil(frame.height))));
    gtk_layout_put(GTK_LAYOUT(elementsArea), shown, static_cast<int>(frame.x), static_cast<int>(frame.y));
    gtk_widget_show(shown);
}

// A click at (x, y) points: what the page's tap does.
void DesktopSurface::Panel::tap(double x, double y) {
    const auto hit = surface.desktop_.hitTest(id, surface.style(), toolkit::Point{x, y});
    if (hit && *hit) open(**hit);
}

void DesktopSurface::Panel::open(const std::string& url) {
    if (const auto opened = surface.opener_.open(url); !opened)
        logEvent("click on widget " + id + ": not opening " + url + ": " + opened.reason());
    else
        logEvent("click on widget " + id + ": opened " + url);
}

void DesktopSurface::Panel::paintPicture(cairo_t* cairo, int scale, double opacity) {
    if (!picture || pictureScale != scale) {
        forgetPicture();
        picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
        cairo_surface_set_device_scale(picture, scale, scale);
        cairo_t* drawing = cairo_create(picture);
        surface.desktop_.draw(id, surface.style(), drawing, surface.appearance_->accent().value_or(toolkit::desktopBlue));
        cairo_destroy(drawing);
        pictureScale = scale;
    }
    cairo_set_source_surface(cairo, picture, 0, 0);
    cairo_paint_with_alpha(cairo, opacity);
}

// The widget, drawn by the same Cairo code as `render` at the output's scale (again when that
// changes, or what it shows), the accented rendering tinted with the desktop's accent colour, and
// painted onto the window, whose context GTK gives in points. Nothing is drawn outside the widget.
// Edited, the remove button and the focus ring are drawn over it.
void DesktopSurface::Panel::draw(GtkWidget*, cairo_t* cairo) {
    // The input region goes with every frame drawn: GTK gives a surface none again when the widgets over
    // it change. Edited, the whole rectangle is the widget's, its remove button's corner included.
    if (editing) gtk_widget_input_shape_combine_region(window, nullptr);
    else gtk_widget_input_shape_combine_region(window, clickArea);
    const int scale = std::max(1, gtk_widget_get_scale_factor(window));
    // The window is the widget's size: the picture replaces all of it, transparent around the corners.
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    if (lifted) {
        cairo_set_source_rgba(cairo, 0, 0, 0, 0);
        cairo_paint(cairo);
        cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    }
    paintPicture(cairo, scale, lifted ? 0.35 : 1);
    if (!editing || lifted) return;
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    if (focused) {
        const toolkit::Color ring = surface.appearance_->accent().value_or(toolkit::desktopBlue);
        roundedRectangle(cairo, ringWidth / 2, ringWidth / 2, width - ringWidth, height - ringWidth, std::isfinite(cornerRadius) ? cornerRadius - ringWidth / 2 : 0);
        cairo_set_source_rgb(cairo, ring.red, ring.green, ring.blue);
        cairo_set_line_width(cairo, ringWidth);
        cairo_stroke(cairo);
    }
    cairo_arc(cairo, removeCentre, removeCentre, removeRadius, 0, 2 * M_PI);
    cairo_set_source_rgba(cairo, 0.35, 0.35, 0.38, 0.96);
    cairo_fill_preserve(cairo);
    cairo_set_source_rgba(cairo, 1, 1, 1, 0.9);
    cairo_set_line_width(cairo, 1);
    cairo_stroke(cairo);
    cairo_move_to(cairo, removeCentre - 5.5, removeCentre);
    cairo_line_to(cairo, removeCentre + 5.5, removeCentre);
    cairo_set_line_width(cairo, 2.5);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cairo);
}

bool DesktopSurface::Panel::onRemoveButton(double x, double y) const {
    return std::hypot(x - removeCentre, y - removeCentre) <= removeRadius + 2;
}

void DesktopSurface::Panel::setEditing(bool on) {
    if (!window) return;
    if (on == editing && (removeButton != nullptr) == on) return;
    editing = on;
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(dragging), on ? GTK_PHASE_CAPTURE : GTK_PHASE_NONE);
    if (on) {
        // Drawn by the panel; here for the pointer and for screen readers.
        removeButton = gtk_button_new();
        gtk_widget_set_opacity(removeButton, 0);
        const int side = static_cast<int>(2 * removeRadius);
        gtk_widget_set_size_request(removeButton, side, side);
        AtkObject* accessible = gtk_widget_get_accessible(removeButton);
        atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON);
        atk_object_set_name(accessible, edittext::removeNamed(name).c_str());
        onClicked(removeButton, [this] { surface.removeWidget(id); });
        gtk_layout_put(GTK_LAYOUT(elementsArea), removeButton, static_cast<int>(removeCentre - removeRadius), static_cast<int>(removeCentre - removeRadius));
        gtk_widget_show(removeButton);
        offerActions();
    } else {
        focused = false;
        if (removeButton) gtk_widget_destroy(removeButton);
        removeButton = nullptr;
        setPanelActions(elementsArea, {});
    }
    gtk_widget_queue_draw(window);
}

void DesktopSurface::Panel::setLifted(bool on) {
    if (lifted == on) return;
    lifted = on;
    if (window) gtk_widget_queue_draw(window);
}

void DesktopSurface::Panel::setFocused(bool on) {
    if (focused == on) return;
    focused = on;
    if (window) gtk_widget_queue_draw(window);
}

void DesktopSurface::Panel::offerActions() {
    if (!editing) return;
    std::vector<PanelAction> actions;
    DesktopSurface* edited = &surface;
    const std::string widget = id;
    actions.push_back({edittext::remove(), edittext::removeNamed(name), [edited, widget] { edited->removeWidget(widget); }});
    const std::pair<std::string, std::array<int, 2>> moves[] = {
        {edittext::moveLeft(), {-keyStep, 0}}, {edittext::moveRight(), {keyStep, 0}}, {edittext::moveUp(), {0, -keyStep}}, {edittext::moveDown(), {0, keyStep}}};
    for (const auto& [title, by] : moves)
        actions.push_back({title, title, [edited, widget, by = by] { edited->moveWidgetBy(widget, by[0], by[1]); }});
    for (const auto family : surface.familiesOf(placement.kind))
        if (family != placement.family)
            actions.push_back({edittext::resizeTo(family), edittext::resizeTo(family), [edited, widget, family] { edited->resizeWidget(widget, family); }});
    setPanelActions(elementsArea, std::move(actions));
}

}  // namespace widgethost::serve
