/*
 * Draws one launcher as a tile, taking its glyph and texts from LauncherLook and its colours from
 * LauncherColors for the current mode and scheme. It sets no link and no background of its own;
 * LauncherWidgetView, which wraps it, adds both.
 */
#include "LauncherViews/SmallLauncherView.hpp"

#include "LauncherViews/LauncherLook.hpp"

namespace nesk {

using namespace toolkit;

View SmallLauncherView::body() const {
    const bool dark = *scheme == ColorScheme::dark;
    const bool fullColor = *mode == WidgetRenderingMode::fullColor;
    const LauncherColors colors = LauncherColors::of(action, fullColor, dark);

    // The stack's spacing is 0, so the spacer alone parts the glyph from the texts: at least 4
    // points, and all the spare height beyond that. A long title shrinks to 0.7 of its size, from
    // 30 to 21 points at the base text size, before it is cut.
    return VStack(HorizontalAlignment::leading, 0, {
               LauncherLook::icon(action)
                   .font(Font::system(19, Font::Weight::semibold))
                   .foregroundStyle(colors.glyph)
                   .frame(44, 44)
                   .background(Circle().fill(colors.disc))
                   .widgetAccentable(true),
               Spacer(4),
               Text(LauncherLook::title(action))
                   .font(Font::custom("InstrumentSerif-Regular", 30, relativeTo(TextStyle::title)))
                   .foregroundStyle(colors.title)
                   .lineLimit(1)
                   .minimumScaleFactor(0.7),
               Text(LauncherLook::subtitle(action))
                   .font(Font::footnote)
                   .foregroundStyle(colors.subtitle)
                   .lineLimit(1)
                   .minimumScaleFactor(0.85),
           })
        .frame(Frame::fill(Alignment::leading))
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(LauncherLook::accessibilityLabel(action))
        .accessibilityAddTraits(AccessibilityTraits::isButton);
}

}  // namespace nesk
