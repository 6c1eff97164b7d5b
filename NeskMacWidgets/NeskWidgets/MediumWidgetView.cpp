/*
 * Puts the cards on the palette's background; the scheme read here picks that background only, as
 * MediumLauncherView reads its own.
 */
#include "NeskWidgets/MediumWidgetView.hpp"

#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/MediumLauncherView.hpp"

namespace nesk {

using namespace toolkit;

View MediumWidgetView::body() const {
    const bool dark = *scheme == ColorScheme::dark;

    return View(MediumLauncherView())
        .containerBackground(LauncherPalette{dark}.background(), ContainerBackgroundPlacement::widget, Alignment::center);
}

}  // namespace nesk
