#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "extensionkit/NSExtensionItem.hpp"

namespace extensionkit {

// The context of one extension request: its input items, and the one place to complete it.
class NSExtensionContext {
public:
    // Called after the host has taken the returned items; expired is always false here, since requests
    // are completed before the host waits on them.
    using CompletionHandler = std::function<void(bool expired)>;

    explicit NSExtensionContext(std::vector<NSExtensionItem> inputItems);

    NSExtensionContext(const NSExtensionContext&) = delete;
    NSExtensionContext& operator=(const NSExtensionContext&) = delete;

    const std::vector<NSExtensionItem>& inputItems() const { return inputItems_; }

    // Completes the request with the items to return. Only the first completion counts; later ones change
    // nothing and return false.
    bool completeRequestReturningItems(std::vector<nlohmann::json> items, CompletionHandler completionHandler);

    bool isCompleted() const { return completion_.has_value(); }

    // Whether the request was completed with a completion handler to run.
    bool hasCompletionHandler() const { return completion_ && completion_->handler; }

    // How many times completion was asked for, the first one included.
    int completionCount() const { return completionCount_; }

    // The returned items as the JSON array the host sends back; nothing before completion. Strings that
    // are not valid UTF-8 are encoded with U+FFFD in place of the bad bytes.
    std::optional<std::string> encodedReply() const;

    // Runs the completion handler, if any, once the reply has been handed over.
    void finish();

private:
    struct Completion {
        std::vector<nlohmann::json> items;
        CompletionHandler handler;
    };

    std::vector<NSExtensionItem> inputItems_;
    std::optional<Completion> completion_;
    int completionCount_ = 0;
    bool finished_ = false;
};

}  // namespace extensionkit
