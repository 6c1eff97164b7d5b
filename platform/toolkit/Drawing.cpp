/*
 * Loads the drawing library at run time and gets a WidgetDrawing from its one C entry point,
 * turning each way this can fail into a Failure with a message. The static members answer from a
 * finished layout through free functions, so they work without that library.
 */
#include "toolkit/Drawing.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include <nlohmann/json.hpp>

#include "toolkit/accessibility/HitTest.hpp"
#include "toolkit/layout/LayoutJSON.hpp"
#include "toolkit/metrics/WidgetMetrics.hpp"

namespace toolkit {

Size WidgetDrawing::widgetSize(WidgetFamily family) { return WidgetMetrics::size(family); }

// The qualifier matters: unqualified, the name would find this member first and call itself
// without end.
nlohmann::json WidgetDrawing::layoutJSON(const WidgetLayout& layout) { return toolkit::layoutJSON(layout); }

std::vector<AccessibilityNode> WidgetDrawing::accessibility(const WidgetLayout& layout) { return accessibilityElements(layout); }

std::optional<std::string> WidgetDrawing::hitTest(const WidgetLayout& layout, Point point) { return toolkit::hitTest(layout, point); }

foundation::Result<std::unique_ptr<WidgetDrawing>> loadDrawing(const std::string& path) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() clears its message when called, so it is called once and the result kept.
        const char* why = dlerror();
        return foundation::Failure{"cannot load the drawing library " + path + ": " + (why ? why : "unknown error")};
    }
    using Create = WidgetDrawing* (*)();
    auto create = reinterpret_cast<Create>(dlsym(library, "toolkit_create_drawing"));
    if (!create) return foundation::Failure{path + " is not a drawing library (no toolkit_create_drawing)"};
    WidgetDrawing* drawing = create();
    if (!drawing) return foundation::Failure{path + " could not set up its fonts"};
    return std::unique_ptr<WidgetDrawing>(drawing);
}

}  // namespace toolkit
