/*
 * Keeps the first completion of a request, encodes its items as the reply, and then runs its
 * handler at most once.
 */
#include "extensionkit/NSExtensionContext.hpp"

#include <utility>

namespace extensionkit {

NSExtensionContext::NSExtensionContext(std::vector<NSExtensionItem> inputItems) : inputItems_(std::move(inputItems)) {}

bool NSExtensionContext::completeRequestReturningItems(std::vector<nlohmann::json> items,
                                                       CompletionHandler completionHandler) {
    // Counted before the check, so refused calls count too.
    ++completionCount_;
    if (completion_) {
        return false;
    }
    completion_ = Completion{std::move(items), std::move(completionHandler)};
    return true;
}

std::optional<std::string> NSExtensionContext::encodedReply() const {
    if (!completion_) {
        return std::nullopt;
    }
    // A completion without items still gives a reply, the empty array [].
    return nlohmann::json(completion_->items).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void NSExtensionContext::finish() {
    if (finished_ || !completion_) {
        return;
    }
    // Set before the handler runs, so a nested finish() returns at once.
    finished_ = true;
    if (completion_->handler) {
        completion_->handler(false);
    }
}

}  // namespace extensionkit
