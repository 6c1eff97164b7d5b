/*
 * Chooses the layout from the widget family in the environment and the background from the colour
 * scheme.
 */
#include "NeskWidgets/NowWidgetEntryView.hpp"

#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/NowSmallView.hpp"
#include "LauncherViews/NowWidgetView.hpp"

namespace nesk {

using namespace toolkit;

View NowWidgetEntryView::body() const {
    const bool dark = *scheme == ColorScheme::dark;
    const bool smallFamily = *family == WidgetFamily::systemSmall;

    // Each layout is wrapped in View because both arms of the conditional need one type.
    return Group({
               smallFamily ? View(NowSmallView(entry.snapshot)) : View(NowWidgetView(entry.snapshot)),
           })
        .containerBackground(widgetSurface(dark), ContainerBackgroundPlacement::widget, Alignment::center);
}

}  // namespace nesk
