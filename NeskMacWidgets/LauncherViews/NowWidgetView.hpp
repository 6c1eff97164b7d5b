#pragma once

#include "snapshot/NowSnapshot.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

namespace nesk {

// The Now widget's regular layout (every family but the small one): a header with the serif title, the
// count and the add and talk buttons, then up to four rows, or the empty state when there are none.
struct NowWidgetView {
    toolkit::Environment<toolkit::WidgetRenderingMode> mode;
    toolkit::Environment<toolkit::ColorScheme> scheme;
    NowSnapshot snapshot;

    explicit NowWidgetView(NowSnapshot shown) : snapshot(std::move(shown)) {}

    toolkit::View body() const;
};

}  // namespace nesk
