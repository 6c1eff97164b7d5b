#pragma once

#include "foundation/Result.hpp"

#include <string>

namespace widgethost::desktop {

// Why an edit of the desktop was not made: its kind, for faces that tell refusals apart (the bus gives
// each an error name of its own), and a sentence naming what was wrong.
struct Refusal {
    enum class Kind {
        unknownWidget,  // no widget has the id
        unknownKind,    // the extension offers no widget of the kind
        unknownFamily,  // the kind is not offered in the family
        unknownOutput,  // no output has the name
        badPlace,       // the place is off its output, or its numbers are not numbers of points
        full,           // as many widgets are placed as the desktop holds
        noFreeSpot,     // no spot of the output is free for the widget
        nothingToUndo,
        notReady,   // the extension's widgets are not known yet
        notSaved,   // the file could not be written: nothing changed
    };
    Kind kind;
    std::string reason;
};

// What an edit gives back: its value, or why it was not made.
template <class T>
using Edit = foundation::Result<T, Refusal>;

}  // namespace widgethost::desktop
