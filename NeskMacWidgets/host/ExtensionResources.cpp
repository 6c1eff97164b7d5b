#include "host/ExtensionResources.hpp"

#include "foundation/LocalizedString.hpp"

namespace nesk {

const std::filesystem::path& bundleResources() {
    static const std::filesystem::path resources = [] {
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return std::filesystem::path();
        return executable.parent_path() / "NeskMacWidgets.resources";
    }();
    return resources;
}

std::string localizedString(std::string_view key) {
    return foundation::LocalizedString::lookup(key, foundation::LocalizedString::currentLocale(), bundleResources());
}

}  // namespace nesk
