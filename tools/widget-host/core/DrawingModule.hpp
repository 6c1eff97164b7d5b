#pragma once

#include "foundation/Result.hpp"
#include "toolkit/Drawing.hpp"

#include <memory>

namespace widgethost {

// The toolkit's drawing library (Cairo, Pango), loaded from beside the host when a face first draws; the
// host's other work never loads it. Why it cannot be loaded, otherwise.
foundation::Result<std::unique_ptr<toolkit::WidgetDrawing>> loadDrawingModule();

}  // namespace widgethost
