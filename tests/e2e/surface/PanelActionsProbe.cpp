// A window for panel-actions.py to read and drive through AT-SPI: an action panel named "Probe widget"
// offering "Move left" and "Remove", one named "Quiet widget" offering nothing, and an announcer. Each
// action prints "ran NAME" when it runs and announces what it did: "Move left" announces "Moved left"
// and makes the panel offer "Move left", "Move right" and "Remove"; "Move right" announces "Moved right";
// "Remove" invokes "Move left" on the panel's accessible (as a screen reader's request between the two
// would), which never runs, then destroys the panel and announces "Removed". It prints "panel destroyed"
// when the panel goes, and "ready" once the window is shown.
#include "ActionPanel.hpp"
#include "Announcer.hpp"

#include <gtk/gtk.h>

#include <iostream>

using widgethost::serve::Announcer;
using widgethost::serve::makeActionPanel;
using widgethost::serve::PanelAction;
using widgethost::serve::setPanelActions;

namespace {

void say(const std::string& line) { std::cout << line << std::endl; }

GtkWidget* namedPanel(const char* name) {
    GtkWidget* panel = makeActionPanel();
    gtk_widget_set_size_request(panel, 160, 80);
    atk_object_set_name(gtk_widget_get_accessible(panel), name);
    return panel;
}

// The probe's panel, its actions and what they announce.
struct Probe {
    Announcer announcer;
    GtkWidget* panel = namedPanel("Probe widget");

    PanelAction moveLeft() {
        return {"Move left", "Moves the widget one place to the left", [this] {
                    say("ran Move left");
                    announcer.announce("Moved left");
                    setPanelActions(panel, {moveLeft(), moveRight(), remove()});
                }};
    }
    PanelAction moveRight() {
        return {"Move right", "Moves the widget one place to the right", [this] {
                    say("ran Move right");
                    announcer.announce("Moved right");
                }};
    }
    PanelAction remove() {
        return {"Remove", "Removes the widget from the desktop", [this] {
                    say("ran Remove");
                    atk_action_do_action(ATK_ACTION(gtk_widget_get_accessible(panel)), 0);
                    gtk_widget_destroy(panel);
                    announcer.announce("Removed");
                }};
    }
};

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Panel actions");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);

    // The announcer at the window's corner, at its own size (a layout gives its children theirs), as the
    // desktop's panels would hold it: it is showing there all the same.
    Probe probe;
    GtkWidget* corner = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_size_request(corner, 40, 80);
    gtk_layout_put(GTK_LAYOUT(corner), probe.announcer.widget(), 0, 0);
    gtk_box_pack_start(GTK_BOX(box), corner, FALSE, FALSE, 0);
    g_signal_connect(probe.panel, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { say("panel destroyed"); }), nullptr);
    setPanelActions(probe.panel, {probe.moveLeft(), probe.remove()});
    gtk_box_pack_start(GTK_BOX(box), probe.panel, FALSE, FALSE, 0);

    GtkWidget* quiet = namedPanel("Quiet widget");
    setPanelActions(quiet, {});
    gtk_box_pack_start(GTK_BOX(box), quiet, FALSE, FALSE, 0);

    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    g_idle_add(
        [](gpointer) -> gboolean {
            say("ready");
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    return 0;
}
