#pragma once

#include "toolkit/view/Color.hpp"

namespace nesk {

// The seven colours of the extension's own look, one value for the dark and one for the light colour
// scheme. A view makes its palette while it builds its content, from the colour scheme it is drawn in;
// nothing keeps one. Every colour is opaque sRGB.
struct LauncherPalette {
    bool dark = false;

    toolkit::Color background() const;    // behind the add-and-talk widget, in every rendering mode
    toolkit::Color ink() const;           // titles
    toolkit::Color inkSecondary() const;  // subtitles, the empty state, plain annotations, the next line
    toolkit::Color inkTertiary() const;   // the count, the ring of a row that is not overdue
    toolkit::Color accent() const;        // the add glyph, the talk disc, the ring of an overdue row
    toolkit::Color accentText() const;    // the annotation of a row with a time
    toolkit::Color accentFill() const;    // the disc behind the add glyph
};

// The surface behind the Now widget and the launcher tiles, and the fill of the add card: #1D1C19 in
// the dark scheme, white in the light one, the same in every rendering mode.
toolkit::Color widgetSurface(bool dark);

}  // namespace nesk
