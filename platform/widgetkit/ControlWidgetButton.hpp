/*
 * Pairs an intent value with the label drawn on its button, and lets templates recognise the
 * pairing at compile time.
 */
#pragma once

#include "appintents/AppIntent.hpp"
#include "widgetkit/Label.hpp"

#include <concepts>
#include <utility>

namespace widgetkit {

// A control that is one button: pressing it makes the host run the action intent.
template <appintents::AppIntent Intent>
struct ControlWidgetButton {
    Intent action;
    Label label;

    // Takes a callable in place of a finished label; it is called once, during construction, and
    // only its result is kept, converted to Label.
    template <class LabelBuilder>
        requires std::invocable<LabelBuilder&> && std::convertible_to<std::invoke_result_t<LabelBuilder&>, Label>
    ControlWidgetButton(Intent actionIntent, LabelBuilder&& makeLabel)
        : action(std::move(actionIntent)), label(std::forward<LabelBuilder>(makeLabel)()) {}
    ControlWidgetButton(Intent actionIntent, Label buttonLabel)
        : action(std::move(actionIntent)), label(std::move(buttonLabel)) {}
};

// False for everything except an exact ControlWidgetButton specialisation; a const or
// reference-qualified one also counts as false.
template <class T>
struct IsControlWidgetButton : std::false_type {};
template <class Intent>
struct IsControlWidgetButton<ControlWidgetButton<Intent>> : std::true_type {};

}  // namespace widgetkit
