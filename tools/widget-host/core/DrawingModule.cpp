/*
 * Asks Companions for the module's path, hands it to the toolkit's loader and keeps the loader's
 * reason on failure.
 */
#include "DrawingModule.hpp"

#include "Companions.hpp"

namespace widgethost {

foundation::Result<std::unique_ptr<toolkit::WidgetDrawing>> loadDrawingModule() {
    auto drawing = toolkit::loadDrawing(drawingModule().string());
    if (!drawing) return foundation::Failure{"cannot load the drawing library: " + drawing.reason()};
    return drawing;
}

}  // namespace widgethost
