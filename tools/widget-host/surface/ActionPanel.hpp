#pragma once

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace widgethost::serve {

// One thing a screen reader can do to a panel: its name, as the reader speaks it and lists it among the
// panel's actions, a sentence saying what it does, and what it runs.
struct PanelAction {
    std::string name;
    std::string description;
    std::function<void()> run;
};

// A GtkLayout whose accessible is a panel offering the actions it is given through AT-SPI's Action
// interface. An action invoked there runs from the main loop, after the request has been answered, so
// that it may destroy the panel, its window and all; one invoked on a panel that has been destroyed
// since does nothing. A new panel offers no action.
GtkWidget* makeActionPanel();

// The actions the panel offers from now on, in order, in place of those it offered (none: it offers
// nothing). A screen reader reads them when it next asks. Names and descriptions that are not UTF-8 are
// made so. Does nothing to a widget makeActionPanel did not make, or to a panel destroyed.
void setPanelActions(GtkWidget* panel, std::vector<PanelAction> actions);

}  // namespace widgethost::serve
