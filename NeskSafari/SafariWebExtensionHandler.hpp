#pragma once

#include "extensionkit/NSExtensionContext.hpp"
#include "extensionkit/NSExtensionRequestHandling.hpp"
#include "extensionkit/NSObject.hpp"

// The native side of the browser extension: it answers every request at once with an empty reply, reads
// nothing of the request and keeps no state.
class SafariWebExtensionHandler : public extensionkit::NSObject, public extensionkit::NSExtensionRequestHandling {
public:
    SafariWebExtensionHandler() = default;

    void beginRequest(extensionkit::NSExtensionContext& context) override;
};
