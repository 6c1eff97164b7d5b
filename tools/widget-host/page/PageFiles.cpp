#include "PageFiles.hpp"

namespace widgethost::serve {

std::string_view pageFile(std::string_view name) {
// One line per file of page/, made at build time by EmbedPage.cmake.
#include "PageFiles.inc"
    return {};
}

}  // namespace widgethost::serve
