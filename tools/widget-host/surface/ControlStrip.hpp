#pragma once

#include "LiveDesktop.hpp"

#include "toolkit/view/Environment.hpp"

#include <functional>
#include <string>
#include <vector>

typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkCssProvider GtkCssProvider;

namespace widgethost::serve {

// The extension's controls on a strip of their own on the desktop, where a desktop's control centre would
// hold them: a button for each, its image over its title, that presses the control as `press` does (the
// extension runs its intent); after them, an edit button (a glyph alone, its tooltip "Edit the desktop's
// widgets") that starts editing the desktop. For screen readers the strip is a panel named "Controls"
// holding a push button named after each control, then the edit button named as its tooltip. It follows
// the desktop's colour scheme.
class ControlStrip {
public:
    using Control = ShownControl;

    // Builds the strip (not shown yet) for the controls, in scheme; its edit button calls onEdit.
    ControlStrip(LiveDesktop& desktop, std::vector<Control> controls, toolkit::ColorScheme scheme, std::function<void()> onEdit);
    ~ControlStrip();

    // Its size in points.
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Control>& controls() const { return controls_; }

    // Shows it at (left, top) points from output's top-left corner; moves it there once it is shown.
    void show(GdkMonitor* output, int left, int top);
    // Restyles it for the desktop's new colour scheme.
    void setScheme(toolkit::ColorScheme scheme);

    ControlStrip(const ControlStrip&) = delete;
    ControlStrip& operator=(const ControlStrip&) = delete;

private:
    void showImages();

    LiveDesktop& desktop_;
    std::vector<Control> controls_;
    toolkit::ColorScheme scheme_;
    GtkCssProvider* style_ = nullptr;
    GtkWidget* content_ = nullptr;  // the strip's box, until it is in its window
    GtkWidget* window_ = nullptr;
    std::vector<GtkWidget*> images_;  // one per control
    GtkWidget* editGlyph_ = nullptr;   // the edit button's drawing
    int width_ = 0;
    int height_ = 0;
};

}  // namespace widgethost::serve
