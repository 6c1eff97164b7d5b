#pragma once

#include "DesktopSurface.hpp"

#include <cairo.h>

#include <string>
#include <vector>

typedef struct _GtkGesture GtkGesture;

namespace widgethost::serve {

// One widget on the desktop: a layer surface of the widget's size, holding its accessibility elements as
// widgets of their own where they lie over the picture (not drawn: the picture shows them), so that a
// screen reader finds a panel named after the widget with its links, buttons and texts in their order,
// and a click on a link or button, or its accessible action, does what a tap does. The elements sit in a
// GtkLayout, whose size is not its children's: whatever an element claims, the surface stays the widget's.
//
// While the desktop is edited, the widget is the person's to arrange rather than to use: a press on it
// drags it (the surface decides where it lands), its links open nothing, it shows a remove button on its
// top-left corner and, when the keyboard is on it, a focus ring; its panel offers the edits as accessible
// actions. A right-click (edited or not) opens its menu.
struct DesktopSurface::Panel {
    DesktopSurface& surface;
    std::string id;
    Placement placement;
    std::string name;
    std::uint64_t generation;  // of what the widget shows
    double cornerRadius;
    int width;
    int height;
    GtkWidget* window = nullptr;
    GtkWidget* elementsArea = nullptr;
    std::vector<ShownElement> shownElements;
    cairo_region_t* clickArea = nullptr;  // the widget's rounded rectangle, in points
    std::size_t made = 0;  // of shownElements, made so far
    unsigned making = 0;   // the source that makes the rest
    // The widget as last drawn, at pictureScale pixels a point: what the window shows when GTK paints it
    // again with nothing new to show (a move: the layer shell commits new margins by painting the window).
    cairo_surface_t* picture = nullptr;
    int pictureScale = 0;
    // Where the arrangement shows it: its output (an index of the surface's outputs) and top-left corner.
    std::size_t shownOn = 0;
    int left = 0, top = 0;
    // Edit mode.
    bool editing = false;
    bool focused = false;
    bool lifted = false;  // dragged: its copy follows the pointer, and it is shown faded where it was
    GtkWidget* removeButton = nullptr;
    GtkGesture* dragging = nullptr;  // a press that drags the widget, while it is edited
    GtkGesture* menuPress = nullptr;  // a right-click, for the menu
    double pressX = 0, pressY = 0;   // where the drag began, in the widget's points

    Panel(DesktopSurface& owner, std::string widgetId, Placement widgetPlacement, std::string widgetName, std::uint64_t shownGeneration,
          double radius, int shownWidth, int shownHeight);
    ~Panel();

    void forgetPicture();
    void show(GdkMonitor* monitor, int atLeft, int atTop);
    cairo_region_t* roundedArea() const;
    void rename(const std::string& newName);
    void showElements(const std::vector<ShownElement>& elements);
    bool makeBatch();
    void makeElement(const ShownElement& element);
    void tap(double x, double y);
    void open(const std::string& url);
    void draw(GtkWidget*, cairo_t* cairo);
    // Paints the widget's picture (drawn first, when it has none at scale) onto cairo, in points.
    void paintPicture(cairo_t* cairo, int scale, double opacity = 1);

    // Edit mode on or off; the keyboard's focus on it or not.
    void setEditing(bool on);
    void setFocused(bool on);
    void setLifted(bool on);
    // The edits its panel offers screen readers, as they are now.
    void offerActions();
    // Whether (x, y), in the widget's points, is on its remove button.
    bool onRemoveButton(double x, double y) const;

    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
};

}  // namespace widgethost::serve
