#pragma once

#include "toolkit/view/ShapeStyle.hpp"

namespace nesk {

// The orange behind the talk launcher in full colour, top to bottom: #F7853A at 0, #E8590C at 0.55,
// #D94C08 at 1. The same in dark and light.
toolkit::LinearGradient talkGradient();

}  // namespace nesk
