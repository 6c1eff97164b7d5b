#pragma once

#include "snapshot/NowSnapshot.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// The Now widget's small layout: the title and the count, then the first row in detail (a title on up
// to two lines, its annotation, the next line at the bottom), or the empty state. No buttons, no links.
struct NowSmallView {
    toolkit::Environment<toolkit::WidgetRenderingMode> mode;
    toolkit::Environment<toolkit::ColorScheme> scheme;
    NowSnapshot snapshot;

    explicit NowSmallView(NowSnapshot shown) : snapshot(std::move(shown)) {}

    toolkit::View body() const;
};

}  // namespace nesk
