#include "DrawingModule.hpp"

#include "Companions.hpp"

namespace widgethost {

foundation::Result<std::unique_ptr<toolkit::WidgetDrawing>> loadDrawingModule() {
    try {
        return toolkit::loadDrawing(drawingModule().string());
    } catch (const toolkit::DrawingLoadError& error) {
        return foundation::Failure{std::string("cannot load the drawing library: ") + error.what()};
    }
}

}  // namespace widgethost
