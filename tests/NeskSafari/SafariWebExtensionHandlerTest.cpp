/*
 * Checks that SafariWebExtensionHandler completes a request before beginRequest returns, exactly
 * once and with an empty list as the reply, whatever the input items hold. Each request gets a
 * context of its own, which the handler completes and the test then inspects. The second test
 * creates handlers through principalClass and checks the base classes at compile time.
 */
#include "SafariWebExtensionHandler.hpp"

#include <gtest/gtest.h>

using extensionkit::NSExtensionContext;
using extensionkit::NSExtensionItem;

TEST(SafariWebExtensionHandler, CompletesEveryRequestOnceWithNoItemsAndNoCompletionHandler) {
    struct Case {
        const char* name;
        std::vector<NSExtensionItem> inputItems;
    };
    // The length 4 is needed for the bytes that are not UTF-8: without it the string would stop at
    // the zero byte and hold only two bytes.
    const std::vector<Case> cases = {
        {"no input items (a request too large to keep)", {}},
        {"an empty message", {{""}}},
        {"an empty object", {{"{}"}}},
        {"a message with content", {{R"({"action":"add","text":"milk"})"}}},
        {"text that is not JSON", {{"not json at all"}}},
        {"bytes that are not UTF-8", {{std::string("\xff\xfe\x00\x01", 4)}}},
        {"a large message", {{std::string(1 << 20, 'x')}}},
        {"several items", {{"{}"}, {"[]"}, {"null"}}},
    };
    for (const auto& c : cases) {
        // A new context for each case keeps completionCount() at one; a shared one would carry
        // over earlier completions.
        NSExtensionContext context(c.inputItems);
        SafariWebExtensionHandler handler;
        handler.beginRequest(context);

        EXPECT_TRUE(context.isCompleted()) << c.name << ": completed before beginRequest returned";
        EXPECT_EQ(context.completionCount(), 1) << c.name;
        EXPECT_EQ(context.encodedReply(), "[]") << c.name;
        EXPECT_FALSE(context.hasCompletionHandler()) << c.name;
    }
}

TEST(SafariWebExtensionHandler, IsAPlatformObjectThatHandlesRequests) {
    static_assert(std::is_base_of_v<extensionkit::NSObject, SafariWebExtensionHandler>);
    static_assert(std::is_base_of_v<extensionkit::NSExtensionRequestHandling, SafariWebExtensionHandler>);
    static_assert(std::is_default_constructible_v<SafariWebExtensionHandler>);

    // Made the way the host makes it, one instance per request, each request independent.
    const auto make = extensionkit::principalClass<SafariWebExtensionHandler>();
    for (int i = 0; i < 3; ++i) {
        NSExtensionContext context({{"{}"}});
        make()->beginRequest(context);
        EXPECT_EQ(context.encodedReply(), "[]");
    }
}
