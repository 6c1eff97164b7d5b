/*
 * Maps each launch source to the wire text used in deep links and launch records; changing a text
 * changes what the receiver must recognise.
 */
#include "launch/LaunchSource.hpp"

namespace nesk {

std::string_view rawValue(LaunchSource source) {
    switch (source) {
        case LaunchSource::icon: return "icon";
        case LaunchSource::widget: return "widget";
        case LaunchSource::control: return "control";
        case LaunchSource::shortcut: return "shortcut";
        case LaunchSource::notification: return "notification";
        case LaunchSource::url: return "url";
        case LaunchSource::hotkey: return "hotkey";
        case LaunchSource::menu: return "menu";
        case LaunchSource::menu_bar: return "menu_bar";
    }
    // Reached only by a value outside the enumerators, which gets an empty text.
    return {};
}

}  // namespace nesk
