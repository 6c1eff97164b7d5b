#include "ButtonAction.hpp"

#include <gtk/gtk.h>

namespace widgethost::serve {

void onClicked(GtkWidget* button, std::function<void()> action) {
    g_signal_connect_data(
        button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
        new std::function<void()>(std::move(action)), [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
        GConnectFlags{});
}

}  // namespace widgethost::serve
