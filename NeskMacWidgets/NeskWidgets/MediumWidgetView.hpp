#pragma once

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// The entry view of the add-and-talk widget: the two cards on the palette's background, which shows in
// the margins and the gap. No widget URL: the cards' links are the only targets.
struct MediumWidgetView {
    toolkit::Environment<toolkit::ColorScheme> scheme;

    toolkit::View body() const;
};

}  // namespace nesk
