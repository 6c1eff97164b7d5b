#pragma once

#include "snapshot/NowSnapshot.hpp"
#include "toolkit/view/Color.hpp"

namespace nesk {

// The colour of an overdue row's annotation: #FF6B6B in the dark scheme, #C92A2A in the light one.
toolkit::Color overdueRed(bool dark);

// The colour of a row's annotation in full colour, by the row's kind: overdue in overdueRed, a time in
// the palette's accentText, a place, a person or nothing in particular in inkSecondary.
toolkit::Color metaColor(NowSnapshot::Kind kind, bool dark);

}  // namespace nesk
