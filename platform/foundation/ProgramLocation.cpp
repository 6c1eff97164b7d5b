/*
 * Resolves the executable's link once and joins relative paths to its folder.
 */
#include "foundation/ProgramLocation.hpp"

#include <system_error>

namespace foundation {

const std::filesystem::path& programFolder() {
    // Set on the first call; a failure is kept too, as an empty path.
    static const std::filesystem::path folder = [] {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path() : self.parent_path();
    }();
    return folder;
}

std::filesystem::path besideProgram(const std::filesystem::path& relative) {
    const auto& folder = programFolder();
    // Folds ".." as text, without reading the disk, so the target need not exist.
    return folder.empty() ? relative : (folder / relative).lexically_normal();
}

}  // namespace foundation
