#include "ActionPanel.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace {

using widgethost::serve::PanelAction;

// Text as D-Bus carries it: valid UTF-8 (a message with anything else is refused, or ends the process).
std::string validText(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string made(valid);
    g_free(valid);
    return made;
}

struct PendingAction;

// The panel: a GtkLayout holding its actions, and the actions invoked but not run yet, which are dropped
// when the panel is destroyed (after which it holds no actions).
struct NeskActionPanel {
    GtkLayout parent;
    std::vector<PanelAction>* actions;
    std::vector<PendingAction*>* pending;
    bool destroyed;
};

struct NeskActionPanelClass {
    GtkLayoutClass parentClass;
};

// An action invoked through the accessible, waiting for the main loop: a copy of what it runs, so that
// the panel's actions may change or go while it runs.
struct PendingAction {
    NeskActionPanel* panel;
    guint source;
    std::function<void()> run;
};

struct NeskActionPanelAccessible {
    GtkContainerAccessible parent;
};

struct NeskActionPanelAccessibleClass {
    GtkContainerAccessibleClass parentClass;
};

GType nesk_action_panel_get_type();
GType nesk_action_panel_accessible_get_type();
void nesk_action_panel_accessible_action_init(AtkActionIface* iface);

G_DEFINE_TYPE(NeskActionPanel, nesk_action_panel, GTK_TYPE_LAYOUT)
G_DEFINE_TYPE_WITH_CODE(NeskActionPanelAccessible, nesk_action_panel_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, nesk_action_panel_accessible_action_init))

NeskActionPanel* actionPanel(GtkWidget* widget) {
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, nesk_action_panel_get_type())
               ? G_TYPE_CHECK_INSTANCE_CAST(widget, nesk_action_panel_get_type(), NeskActionPanel)
               : nullptr;
}

void nesk_action_panel_init(NeskActionPanel* panel) {
    panel->actions = new std::vector<PanelAction>();
    panel->pending = new std::vector<PendingAction*>();
    panel->destroyed = false;
}

// Destroyed: what was invoked and has not run yet never runs, and the actions let go of what they hold.
// (Dispose may come more than once.)
void nesk_action_panel_dispose(GObject* object) {
    auto* panel = G_TYPE_CHECK_INSTANCE_CAST(object, nesk_action_panel_get_type(), NeskActionPanel);
    const auto pending = std::exchange(*panel->pending, {});
    for (PendingAction* action : pending) g_source_remove(action->source);
    panel->actions->clear();
    panel->destroyed = true;
    G_OBJECT_CLASS(nesk_action_panel_parent_class)->dispose(object);
}

void nesk_action_panel_finalize(GObject* object) {
    auto* panel = G_TYPE_CHECK_INSTANCE_CAST(object, nesk_action_panel_get_type(), NeskActionPanel);
    delete panel->actions;
    delete panel->pending;
    G_OBJECT_CLASS(nesk_action_panel_parent_class)->finalize(object);
}

void nesk_action_panel_class_init(NeskActionPanelClass* panelClass) {
    G_OBJECT_CLASS(panelClass)->dispose = nesk_action_panel_dispose;
    G_OBJECT_CLASS(panelClass)->finalize = nesk_action_panel_finalize;
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(panelClass), nesk_action_panel_accessible_get_type());
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(panelClass), ATK_ROLE_PANEL);
}

void nesk_action_panel_accessible_init(NeskActionPanelAccessible*) {}

void nesk_action_panel_accessible_class_init(NeskActionPanelAccessibleClass*) {}

// The panel an accessible stands for, while the panel lives.
NeskActionPanel* panelOf(AtkAction* accessible) { return actionPanel(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible))); }

// Action i of the accessible's panel, if there is one.
const PanelAction* actionOf(AtkAction* accessible, gint i) {
    NeskActionPanel* panel = panelOf(accessible);
    if (!panel || i < 0 || static_cast<std::size_t>(i) >= panel->actions->size()) return nullptr;
    return &(*panel->actions)[static_cast<std::size_t>(i)];
}

// ATK wants an action to return at once: it runs from the main loop, unless the panel is destroyed first.
gboolean doAction(AtkAction* accessible, gint i) {
    const PanelAction* action = actionOf(accessible, i);
    if (!action || !action->run) return FALSE;
    NeskActionPanel* panel = panelOf(accessible);
    auto* pending = new PendingAction{panel, 0, action->run};
    pending->source = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* ready = static_cast<PendingAction*>(data);
            auto& waiting = *ready->panel->pending;
            waiting.erase(std::remove(waiting.begin(), waiting.end(), ready), waiting.end());
            // From here on the panel may go, even within run: nothing of it is touched again.
            ready->run();
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<PendingAction*>(data); });
    panel->pending->push_back(pending);
    return TRUE;
}

gint actionCount(AtkAction* accessible) {
    NeskActionPanel* panel = panelOf(accessible);
    return panel ? static_cast<gint>(panel->actions->size()) : 0;
}

const gchar* actionName(AtkAction* accessible, gint i) {
    const PanelAction* action = actionOf(accessible, i);
    return action ? action->name.c_str() : nullptr;
}

const gchar* actionDescription(AtkAction* accessible, gint i) {
    const PanelAction* action = actionOf(accessible, i);
    return action ? action->description.c_str() : nullptr;
}

// The actions' names are already in the person's language: the localized name is the name.
void nesk_action_panel_accessible_action_init(AtkActionIface* iface) {
    iface->do_action = doAction;
    iface->get_n_actions = actionCount;
    iface->get_name = actionName;
    iface->get_localized_name = actionName;
    iface->get_description = actionDescription;
}

}  // namespace

namespace widgethost::serve {

GtkWidget* makeActionPanel() { return GTK_WIDGET(g_object_new(nesk_action_panel_get_type(), nullptr)); }

void setPanelActions(GtkWidget* panel, std::vector<PanelAction> actions) {
    NeskActionPanel* ours = actionPanel(panel);
    if (!ours || ours->destroyed) return;
    for (auto& action : actions) {
        action.name = validText(action.name);
        action.description = validText(action.description);
    }
    *ours->actions = std::move(actions);
}

}  // namespace widgethost::serve
