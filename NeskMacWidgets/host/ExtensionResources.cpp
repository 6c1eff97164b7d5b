/*
 * Locates the resources folder relative to the running program and looks texts up in it; the
 * folder is cached, while the locale is asked for on each lookup.
 */
#include "host/ExtensionResources.hpp"

#include "foundation/LocalizedString.hpp"
#include "foundation/ProgramLocation.hpp"

namespace nesk {

const std::filesystem::path& bundleResources() {
    static const std::filesystem::path resources = foundation::besideProgram(NESK_RESOURCES_FROM_EXTENSION);
    return resources;
}

std::string localizedString(std::string_view key) {
    return foundation::LocalizedString::lookup(key, foundation::LocalizedString::currentLocale(), bundleResources());
}

}  // namespace nesk
