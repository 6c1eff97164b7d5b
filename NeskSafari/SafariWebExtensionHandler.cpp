/*
 * Ends each request before beginRequest returns, with no items and no completion handler.
 */
#include "SafariWebExtensionHandler.hpp"

#include <vector>

void SafariWebExtensionHandler::beginRequest(extensionkit::NSExtensionContext& context) {
    std::vector<nlohmann::json> returnedItems;
    context.completeRequestReturningItems(std::move(returnedItems), nullptr);
}
