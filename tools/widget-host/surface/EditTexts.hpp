#pragma once

// The texts of the desktop's edit mode, in the user's language (HostText.hpp): its controls, the widget
// gallery, and what it announces to screen readers as the widgets are edited. A widget's name comes
// translated from the extension and is put in as given.

#include "toolkit/view/Environment.hpp"

#include <string>
#include <string_view>

namespace widgethost::serve::edittext {

std::string editWidgets();     // "Edit Widgets…": the menu item that starts editing
std::string editTheDesktop();  // "Edit the desktop's widgets": the controls strip's edit button's tooltip
std::string removeWidget();    // "Remove Widget": a widget's menu item
std::string gallery();         // "Widgets": the gallery's title
std::string searchWidgets();   // "Search Widgets": the gallery's search field
std::string done();            // "Done": ends editing
std::string undo();            // "Undo"
std::string remove();          // "Remove": a widget's action while editing
std::string moveLeft();        // "Move left", and so on: a widget's actions while editing
std::string moveRight();
std::string moveUp();
std::string moveDown();
std::string nothingToUndo();   // "Nothing to undo"

// A size as a title ("Small", "Medium", "Large", "Extra Large"), and in running text ("small", …).
std::string sizeTitle(toolkit::WidgetFamily family);
std::string sizeInText(toolkit::WidgetFamily family);

std::string addWidget(std::string_view name, toolkit::WidgetFamily family);  // "Add Now, medium": a gallery entry
std::string removeNamed(std::string_view name);                               // "Remove Now": its close button
std::string resizeTo(toolkit::WidgetFamily family);                           // "Resize to large"

// What is announced once an edit is made. A place is in whole points from the output's corner.
std::string added(std::string_view name);                          // "Now added"
std::string removed(std::string_view name);                        // "Now removed"
std::string moved(std::string_view name, double x, double y);      // "Now moved to 24, 40"
std::string resized(std::string_view name, toolkit::WidgetFamily family);  // "Now resized to large"
std::string broughtBack(std::string_view name);                    // "Now brought back": an undone removal

}  // namespace widgethost::serve::edittext
