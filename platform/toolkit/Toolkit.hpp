#pragma once

// Everything a view is written with.
#include "toolkit/Color.hpp"
#include "toolkit/Elements.hpp"
#include "toolkit/Environment.hpp"
#include "toolkit/Font.hpp"
#include "toolkit/Geometry.hpp"
#include "toolkit/ShapeStyle.hpp"
#include "toolkit/View.hpp"
