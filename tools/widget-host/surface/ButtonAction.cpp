#include "ButtonAction.hpp"

#include <gtk/gtk.h>

namespace widgethost::serve {

namespace {

// Runs action on each emission of widget's signal, one that passes the widget alone.
void onSignal(GtkWidget* widget, const char* signal, std::function<void()> action) {
    g_signal_connect_data(
        widget, signal, G_CALLBACK(+[](GtkWidget*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
        new std::function<void()>(std::move(action)), [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
        GConnectFlags{});
}

}  // namespace

void onClicked(GtkWidget* button, std::function<void()> action) { onSignal(button, "clicked", std::move(action)); }

void onActivated(GtkWidget* item, std::function<void()> action) { onSignal(item, "activate", std::move(action)); }

}  // namespace widgethost::serve
