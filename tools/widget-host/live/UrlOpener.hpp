#pragma once

#include "foundation/Result.hpp"

#include <string_view>

namespace widgethost::serve {

// Hands a URL to the application the desktop registered for its scheme, the way `gio open` does: GIO's
// default-handler lookup (x-scheme-handler/<scheme> in mimeapps.list, desktop entries under the XDG data
// folders), which needs no display.
//
// The URL comes from a view the (untrusted) extension described, so only an application's own scheme is
// opened: a scheme with a registered handler, that is not one GIO reads files or the network through
// (file, http, https and every scheme of GIO's virtual file system), in a URL of at most 2,048 printable
// ASCII characters.
class UrlOpener {
public:
    // Ok when the URL was handed over; a failure, with its reason, otherwise.
    foundation::Result<void> open(std::string_view url);
};

}  // namespace widgethost::serve
