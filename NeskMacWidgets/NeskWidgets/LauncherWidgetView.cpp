/*
 * Wraps the launcher tile with its link and its container background.
 */
#include "NeskWidgets/LauncherWidgetView.hpp"

#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/SmallLauncherView.hpp"
#include "LauncherViews/TalkGradient.hpp"

namespace nesk {

using namespace toolkit;

View LauncherWidgetView::body() const {
    const bool dark = *scheme == ColorScheme::dark;
    const bool fullColor = *mode == WidgetRenderingMode::fullColor;
    const bool smallFamily = *family == WidgetFamily::systemSmall;
    const bool talk = action == LaunchAction::talk;

    // The gradient needs the small family, talk and full colour together; if one fails, the
    // surface is used. Both branches are made a ShapeStyle because a conditional needs one common
    // type.
    return Group({
               SmallLauncherView(action),
           })
        .widgetURL(widgetURL(action).absoluteString())
        .containerBackground(smallFamily && talk && fullColor ? ShapeStyle(talkGradient()) : ShapeStyle(widgetSurface(dark)),
                             ContainerBackgroundPlacement::widget, Alignment::center);
}

}  // namespace nesk
