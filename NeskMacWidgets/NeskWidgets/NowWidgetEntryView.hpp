#pragma once

#include "NeskWidgets/NowEntry.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// The Now widget's entry view: the small layout in the small family, the regular layout in every other,
// on the widget surface of the colour scheme.
struct NowWidgetEntryView {
    toolkit::Environment<toolkit::WidgetFamily> family;
    toolkit::Environment<toolkit::ColorScheme> scheme;
    NowEntry entry;

    explicit NowWidgetEntryView(NowEntry shown) : entry(std::move(shown)) {}

    toolkit::View body() const;
};

}  // namespace nesk
