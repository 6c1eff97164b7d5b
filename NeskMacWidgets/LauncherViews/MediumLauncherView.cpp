/*
 * Builds the two launcher cards and sets them in a row. The view reads the scheme and the
 * rendering mode from its environment once and hands both to each card, which takes its glyph and
 * texts from LauncherLook, their colours from LauncherColors and its own fill from cardFill. Both
 * colour sources branch on the same fullColor flag, so the texts and the fill under them change
 * together.
 */
#include "LauncherViews/MediumLauncherView.hpp"

#include "LauncherViews/LauncherLook.hpp"
#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/TalkGradient.hpp"
#include "launch/LaunchAction.hpp"

namespace nesk {

using namespace toolkit;

namespace {

// The card's own fill: the widget surface for add and the talk gradient for talk in full colour,
// white at 10 % otherwise.
ShapeStyle cardFill(LaunchAction action, bool fullColor, bool dark) {
    // Tested first, so talk gives up its gradient too. The glyph's disc is white at 16 % drawn
    // over this fill, so it still stands out from the card.
    if (!fullColor) return Color::white.opacity(0.1);
    if (action == LaunchAction::talk) return talkGradient();
    return widgetSurface(dark);
}

// The link wraps the whole card, so the target is not just the glyph or the texts. Padding comes
// before the filling frame and the background, which keeps the 12-point inset inside the coloured
// shape. The children are ignored for accessibility, so the label set afterwards replaces the
// title and subtitle.
View card(LaunchAction action, bool fullColor, bool dark) {
    const LauncherColors colors = LauncherColors::of(action, fullColor, dark);
    return Link(widgetURL(action).absoluteString(),
                VStack(HorizontalAlignment::leading, 0, {
                    LauncherLook::icon(action)
                        .font(Font::system(16, Font::Weight::semibold))
                        .foregroundStyle(colors.glyph)
                        .frame(36, 36)
                        .background(Circle().fill(colors.disc))
                        .widgetAccentable(true),
                    Spacer(4),
                    Text(LauncherLook::title(action))
                        .font(Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title)))
                        .foregroundStyle(colors.title)
                        .lineLimit(1)
                        .minimumScaleFactor(0.7),
                    Text(LauncherLook::subtitle(action))
                        .font(Font::caption)
                        .foregroundStyle(colors.subtitle)
                        .lineLimit(1)
                        .minimumScaleFactor(0.8),
                })
                    .padding(EdgeInsets{12, 12, 12, 12})
                    .frame(Frame::fill(Alignment::leading))
                    .background(ContainerRelativeShape().fill(cardFill(action, fullColor, dark)), Alignment::center))
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(LauncherLook::accessibilityLabel(action))
        .accessibilityAddTraits(AccessibilityTraits::isButton);
}

}  // namespace

View MediumLauncherView::body() const {
    const bool dark = *scheme == ColorScheme::dark;
    const bool fullColor = *mode == WidgetRenderingMode::fullColor;

    // Each card fills the space it is offered, so the row splits its width evenly after taking off
    // the gap of 10.
    return HStack(VerticalAlignment::center, 10, {
               card(LaunchAction::add, fullColor, dark),
               card(LaunchAction::talk, fullColor, dark),
           })
        .frame(Frame::fill(Alignment::center));
}

}  // namespace nesk
