#pragma once

#include <string_view>

namespace widgethost::serve {

// The page's files (page/index.html, page/page.js, page/page.css), built into the program; empty for any
// other name.
std::string_view pageFile(std::string_view name);

}  // namespace widgethost::serve
