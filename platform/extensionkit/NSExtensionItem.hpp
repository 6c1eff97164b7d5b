#pragma once

#include <string>

namespace extensionkit {

// One input item of an extension request: the message the browser extension sent, as the JSON text it
// arrived in. The host only frames messages; it never decodes them.
struct NSExtensionItem {
    std::string message;
};

}  // namespace extensionkit
