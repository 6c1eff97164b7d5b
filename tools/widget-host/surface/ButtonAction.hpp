#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace widgethost::serve {

// Runs action whenever button is clicked (by the pointer, or by its accessible action), for as long as the
// button lives.
void onClicked(GtkWidget* button, std::function<void()> action);
// The same for a menu's item, whenever it is activated.
void onActivated(GtkWidget* item, std::function<void()> action);

}  // namespace widgethost::serve
