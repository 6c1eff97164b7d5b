/*
 * Checks that loadDrawing returns a non-null drawing for TOOLKIT_DRAW_LIBRARY.
 */
#include <gtest/gtest.h>

#include "toolkit/Drawing.hpp"

TEST(Drawing, Loads) { EXPECT_NE(toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY), nullptr); }
