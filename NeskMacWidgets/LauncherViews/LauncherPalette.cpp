/*
 * Resolves each colour role to a fixed dark or light value, choosing by the scheme flag alone. The
 * rendering mode plays no part, so callers decide between a palette colour and a host style.
 */
#include "LauncherViews/LauncherPalette.hpp"

#include "LauncherViews/Rgb255.hpp"

namespace nesk {

using toolkit::Color;

Color LauncherPalette::background() const { return dark ? rgb255(19, 18, 16) : rgb255(246, 244, 239); }

Color LauncherPalette::ink() const { return dark ? rgb255(242, 240, 235) : rgb255(27, 26, 23); }

Color LauncherPalette::inkSecondary() const { return dark ? rgb255(168, 164, 156) : rgb255(107, 104, 98); }

Color LauncherPalette::inkTertiary() const { return dark ? rgb255(142, 138, 131) : rgb255(133, 129, 122); }

// The light value, 232, 89, 12, is also the middle stop of talkGradient, which states it
// separately; changing one leaves the other as it was.
Color LauncherPalette::accent() const { return dark ? rgb255(240, 100, 24) : rgb255(232, 89, 12); }

Color LauncherPalette::accentText() const { return dark ? rgb255(255, 138, 76) : rgb255(185, 61, 11); }

Color LauncherPalette::accentFill() const { return dark ? rgb255(58, 34, 22) : rgb255(252, 230, 218); }

Color widgetSurface(bool dark) { return dark ? rgb255(29, 28, 25) : rgb255(255, 255, 255); }

}  // namespace nesk
