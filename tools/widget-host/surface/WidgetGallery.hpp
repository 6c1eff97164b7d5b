#pragma once

#include "FloatingPicture.hpp"
#include "LiveDesktop.hpp"

#include "toolkit/view/Environment.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkCssProvider GtkCssProvider;
typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;

namespace widgethost::serve {

class Announcer;

// The gallery of the widgets that can be added, shown while the desktop is being edited: a window over
// the others in the middle of an output (on Wayland a layer surface on the top layer, which takes the
// keyboard while it is shown; on X11 a dialog), listing every widget the extension offers, in its bundle's
// order, with its name and description and a preview in each of its families, as the extension draws it
// for the gallery (its snapshot with the preview flag set) in the desktop's style. A search field keeps
// the widgets whose name or description holds what is typed. A preview is a button that adds the widget
// at the first free spot of the gallery's output; dragged out of the gallery, it adds it where it is dropped.
// A preview the extension does not give shows the placeholder's grey, and holds nothing up.
//
// For screen readers it is a dialog named "Widgets": the search entry, then for each widget a panel named
// after it and described by its description holding a push button per family ("Add Now, small"), and
// "Done". What the desktop's edits are told goes to its announcer.
class WidgetGallery {
public:
    struct Point {
        int x = 0, y = 0;  // in the outputs' layout, points
    };
    struct Hooks {
        std::function<void()> close;                        // Escape, Done
        std::function<bool(const GdkEventKey&)> widgetKey;  // a key while a desktop widget has the focus: whether it took it
        std::function<bool(bool last)> focusWidgets;        // Tab (or Shift+Tab, last) into the desktop's widgets: whether there are any
        // Adds kind in family: at the first free spot of the gallery's output, or where its top-left corner was dropped.
        std::function<void(const std::string& kind, toolkit::WidgetFamily family, std::optional<Point> dropped)> add;
        std::function<void()> shown;  // once the frame that shows every preview is painted
    };

    // Shows the gallery on output, its previews in style (the desktop's, at the output's scale).
    WidgetGallery(LiveDesktop& desktop, GdkMonitor* output, const PictureStyle& style, Hooks hooks);
    ~WidgetGallery();

    // The keyboard's focus in the gallery again: on its search field, or on what follows the desktop's widgets.
    void focusSearch();
    void focusAfterWidgets();
    // Hidden at once (it is destroyed later, once its own signals are over).
    void hide();
    Announcer& announcer() { return *announcer_; }
    GdkMonitor* output() const { return output_; }
    // Its window, and its top-left corner in the outputs' layout, in points.
    GtkWidget* window() const { return window_; }
    Point origin() const;

    WidgetGallery(const WidgetGallery&) = delete;
    WidgetGallery& operator=(const WidgetGallery&) = delete;

    struct Preview;

private:
    void build();
    void filter();
    void previewDrawn(Preview& preview, const LiveDesktop::Preview& drawn);
    bool key(const GdkEventKey& event);
    void paintedOnce();
    void tellOnceShown();

    LiveDesktop& desktop_;
    GdkMonitor* output_;
    PictureStyle style_;
    Hooks hooks_;
    GtkCssProvider* css_ = nullptr;
    GtkWidget* window_ = nullptr;
    GtkWidget* search_ = nullptr;
    GtkWidget* list_ = nullptr;
    GtkWidget* doneButton_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // on its output, points
    std::vector<std::pair<GtkWidget*, std::string>> rows_;  // each widget's row, with what the search looks in
    std::vector<std::unique_ptr<Preview>> previews_;
    std::size_t waiting_ = 0;       // previews not given yet
    std::size_t placeholders_ = 0;  // previews given as the placeholder look
    bool toldUnpictured_ = false;   // whether a preview given no picture at all was logged
    bool toldEvery_ = false;
    unsigned long afterPaint_ = 0;  // the frame clock's signal that says the previews are all shown
    std::unique_ptr<Announcer> announcer_;
    std::shared_ptr<bool> alive_;  // false once the gallery is gone: previews given later touch nothing
};

}  // namespace widgethost::serve
