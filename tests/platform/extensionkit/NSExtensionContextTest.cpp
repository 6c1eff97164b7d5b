/*
 * Checks how a request context takes its completion: the first one fixes the reply, later ones are
 * refused, and the completion handler waits until finish is called. The loop that serves requests
 * depends on that order, since it sends the encoded reply before it finishes the context.
 */
#include "extensionkit/NSExtensionContext.hpp"

#include <gtest/gtest.h>

using extensionkit::NSExtensionContext;

TEST(NSExtensionContext, OnlyTheFirstCompletionCountsAndItsHandlerRunsOnceAfterTheReply) {
    NSExtensionContext context({});
    EXPECT_FALSE(context.encodedReply().has_value());

    int calls = 0;
    bool expiredSeen = true;
    EXPECT_TRUE(context.completeRequestReturningItems({nlohmann::json{{"a", 1}}}, [&](bool expired) {
        ++calls;
        expiredSeen = expired;
    }));
    // The refused handler would add 100, so the later count of exactly 1 also proves that it never
    // ran. The refused call still raises completionCount to 2.
    EXPECT_FALSE(context.completeRequestReturningItems({nlohmann::json("second")}, [&](bool) { calls += 100; }));

    EXPECT_EQ(context.completionCount(), 2);
    EXPECT_EQ(context.encodedReply(), R"([{"a":1}])");
    EXPECT_EQ(calls, 0) << "the handler runs only once the reply has been handed over";
    context.finish();
    // A second finish must not run the handler again.
    context.finish();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(expiredSeen);
}

TEST(NSExtensionContext, EncodesReturnedItemsAsAJsonArrayEvenWithBadUtf8) {
    struct Case {
        const char* name;
        std::vector<nlohmann::json> items;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"no items", {}, "[]"},
        {"several values", {nlohmann::json::object(), 1, "x", nullptr}, R"([{},1,"x",null])"},
        {"a string that is not UTF-8", {std::string("a\xff" "b")}, "[\"a\xEF\xBF\xBD" "b\"]"},
    };
    for (const auto& c : cases) {
        NSExtensionContext context({});
        context.completeRequestReturningItems(c.items, nullptr);
        EXPECT_EQ(context.encodedReply(), c.reply) << c.name;
        EXPECT_FALSE(context.hasCompletionHandler()) << c.name;
        context.finish();  // no handler to run: nothing happens
    }
}
