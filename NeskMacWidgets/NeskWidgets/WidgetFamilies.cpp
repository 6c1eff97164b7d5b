/*
 * Keeps the family lists in function-local statics, so the returned references stay valid after
 * the call and threads racing for the first use still build each list once.
 */
#include "NeskWidgets/WidgetFamilies.hpp"

namespace nesk {

const std::vector<toolkit::WidgetFamily>& nowWidgetFamilies() {
    static const std::vector<toolkit::WidgetFamily> families{toolkit::WidgetFamily::systemSmall,
                                                             toolkit::WidgetFamily::systemMedium};
    return families;
}

const std::vector<toolkit::WidgetFamily>& smallLauncherFamilies() {
    static const std::vector<toolkit::WidgetFamily> families{toolkit::WidgetFamily::systemSmall};
    return families;
}

}  // namespace nesk
