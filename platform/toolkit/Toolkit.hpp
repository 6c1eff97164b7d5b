#pragma once

// Everything a view is written with.
#include "toolkit/view/Color.hpp"
#include "toolkit/view/Elements.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/Font.hpp"
#include "toolkit/view/Geometry.hpp"
#include "toolkit/view/ShapeStyle.hpp"
#include "toolkit/view/View.hpp"
