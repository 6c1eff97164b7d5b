#include "EditTexts.hpp"

#include "HostText.hpp"

#include <cmath>

namespace widgethost::serve::edittext {
namespace {

// A place as whole points, as the user's language writes a whole number (digits alone, no grouping).
std::string points(double value) {
    if (!std::isfinite(value)) return "0";
    return std::to_string(std::lround(value));
}

}  // namespace

// Translators: the menu item that starts editing the widgets on the desktop.
std::string editWidgets() { return hostText("Edit Widgets…"); }
// Translators: the tooltip of the edit button on the strip of controls beside the widgets.
std::string editTheDesktop() { return hostText("Edit the desktop's widgets"); }
// Translators: a widget's menu item.
std::string removeWidget() { return hostText("Remove Widget"); }
// Translators: the title of the gallery of widgets one can add.
std::string gallery() { return hostText("Widgets"); }
// Translators: the placeholder of the gallery's search field.
std::string searchWidgets() { return hostText("Search Widgets"); }
// Translators: the button that ends editing.
std::string done() { return hostText("Done"); }
// Translators: the button that takes back the last edit.
std::string undo() { return hostText("Undo"); }
// Translators: a widget's action while editing, for screen readers and the keyboard.
std::string remove() { return hostText("Remove"); }
// Translators: a widget's action while editing, for screen readers and the keyboard.
std::string moveLeft() { return hostText("Move left"); }
// Translators: a widget's action while editing, for screen readers and the keyboard.
std::string moveRight() { return hostText("Move right"); }
// Translators: a widget's action while editing, for screen readers and the keyboard.
std::string moveUp() { return hostText("Move up"); }
// Translators: a widget's action while editing, for screen readers and the keyboard.
std::string moveDown() { return hostText("Move down"); }
// Translators: announced when Undo is pressed with no edit to take back.
std::string nothingToUndo() { return hostText("Nothing to undo"); }

std::string sizeTitle(toolkit::WidgetFamily family) {
    switch (family) {
        // Translators: a widget's size, as a title (a menu item, a gallery heading).
        case toolkit::WidgetFamily::systemSmall: return hostText("Small");
        // Translators: a widget's size, as a title (a menu item, a gallery heading).
        case toolkit::WidgetFamily::systemMedium: return hostText("Medium");
        // Translators: a widget's size, as a title (a menu item, a gallery heading).
        case toolkit::WidgetFamily::systemLarge: return hostText("Large");
        // Translators: a widget's size, as a title (a menu item, a gallery heading).
        case toolkit::WidgetFamily::systemExtraLarge: return hostText("Extra Large");
    }
    return {};
}

std::string sizeInText(toolkit::WidgetFamily family) {
    switch (family) {
        // Translators: a widget's size in running text ("Add Now, small"; "Resize to small"), of a widget.
        case toolkit::WidgetFamily::systemSmall: return hostText("small");
        // Translators: a widget's size in running text ("Add Now, medium"; "Resize to medium"), of a widget.
        case toolkit::WidgetFamily::systemMedium: return hostText("medium");
        // Translators: a widget's size in running text ("Add Now, large"; "Resize to large"), of a widget.
        case toolkit::WidgetFamily::systemLarge: return hostText("large");
        // Translators: a widget's size in running text ("Add Now, extra large"), of a widget.
        case toolkit::WidgetFamily::systemExtraLarge: return hostText("extra large");
    }
    return {};
}

std::string addWidget(std::string_view name, toolkit::WidgetFamily family) {
    // Translators: a gallery entry's accessible name: the widget's name (as the extension gives it), then
    // its size in running text.
    return hostText("Add %s, %s", name, sizeInText(family));
}

std::string removeNamed(std::string_view name) {
    // Translators: a widget's close button while editing: the widget's name.
    return hostText("Remove %s", name);
}

std::string resizeTo(toolkit::WidgetFamily family) {
    // Translators: a widget's action while editing: the size in running text.
    return hostText("Resize to %s", sizeInText(family));
}

std::string added(std::string_view name) {
    // Translators: announced once a widget is added: its name.
    return hostText("%s added", name);
}

std::string removed(std::string_view name) {
    // Translators: announced once a widget is removed: its name.
    return hostText("%s removed", name);
}

std::string moved(std::string_view name, double x, double y) {
    // Translators: announced once a widget is moved: its name, then its place in points from the corner
    // of the screen, across and down.
    return hostText("%s moved to %s, %s", name, points(x), points(y));
}

std::string resized(std::string_view name, toolkit::WidgetFamily family) {
    // Translators: announced once a widget is resized: its name, then the size in running text.
    return hostText("%s resized to %s", name, sizeInText(family));
}

std::string broughtBack(std::string_view name) {
    // Translators: announced once the removal of a widget is undone: its name.
    return hostText("%s brought back", name);
}

}  // namespace widgethost::serve::edittext
