/*
 * Shows a notice with a button in a floating window and starts a one-shot timer, all in the
 * constructor. The button runs the undo callback; the timer's end runs the over callback, which
 * may destroy the toast. The timer's id in hiding_ is non-zero just while it is pending, and both
 * hide() and the destructor cancel it by that id, so it cannot fire on an object that is gone.
 */
#include "UndoToast.hpp"

#include "ButtonAction.hpp"
#include "DesktopWindow.hpp"
#include "EditTexts.hpp"

#include <gtk/gtk.h>

#include <algorithm>

namespace widgethost::serve {
namespace {

constexpr int toastWidth = 360;
constexpr int toastHeight = 52;
constexpr int fromBottom = 32;

const char* const css = ".nesk-toast { background-color: rgba(40, 40, 44, 0.94); color: #FFFFFF; border-radius: 14px; padding: 8px 8px 8px 18px; "
                        "font-family: \"Inter\"; font-size: 14px; }\n"
                        ".nesk-toast button { color: #64B5FF; font-weight: bold; background-image: none; background-color: transparent; "
                        "border: none; box-shadow: none; }\n";

}  // namespace

UndoToast::UndoToast(GdkMonitor* output, const std::string& text, std::function<void()> undo, std::function<void()> over)
    : undo_(std::move(undo)), over_(std::move(over)) {
    // The size counted on when there is no output to measure.
    GdkRectangle area{0, 0, 800, 600};
    if (output) gdk_monitor_get_geometry(output, &area);
    const int width = std::min(toastWidth, area.width);
    // From the output's corner: on 1920 x 1080 the toast is at (1920 - 360) / 2 = 780 and 1080 -
    // 52 - 32 = 996. The max keeps it at 0 or more on a tiny output.
    window_ = makeFloatingWindow(FloatingRole::notice, output, std::max(0, (area.width - width) / 2),
                                 std::max(0, area.height - toastHeight - fromBottom), width, toastHeight);
    style_ = gtk_css_provider_new();
    GtkCssProvider* style = style_;
    gtk_css_provider_load_from_data(style, css, -1, nullptr);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_style_context_add_class(gtk_widget_get_style_context(content), "nesk-toast");
    // For the whole screen, so that the rules reach the label and button inside too; a provider
    // added to one style context would style that widget alone.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(style), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    GtkWidget* button = gtk_button_new_with_label(edittext::undo().c_str());
    // Pressing it leaves the timer running; hide() or the destructor stops it.
    onClicked(button, [this] { undo_(); });
    gtk_box_pack_start(GTK_BOX(content), label, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(content), button, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), content);
    gtk_widget_show_all(window_);
    hiding_ = g_timeout_add_seconds(static_cast<unsigned>(shownFor.count()), [](gpointer data) -> gboolean {
        auto& toast = *static_cast<UndoToast*>(data);
        // Cleared before over_, because the toast may be destroyed in there and its destructor
        // would otherwise remove the source now running. Nothing of the toast is touched after
        // that call.
        toast.hiding_ = 0;
        toast.over_();
        return G_SOURCE_REMOVE;
    }, this);
}

void UndoToast::hide() {
    if (hiding_ != 0) g_source_remove(hiding_);
    hiding_ = 0;
    gtk_widget_hide(window_);
}

UndoToast::~UndoToast() {
    if (hiding_ != 0) g_source_remove(hiding_);
    // The style goes with it: the screen would keep every notice's otherwise.
    gtk_style_context_remove_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(style_));
    // The reference gtk_css_provider_new gave; the screen held its own until the line above.
    g_object_unref(style_);
    gtk_widget_destroy(window_);
}

}  // namespace widgethost::serve
