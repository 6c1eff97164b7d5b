#include "extensionkit/NativeMessagingLoop.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "extensionkit/FileDescriptorIO.hpp"
#include "extensionkit/NSExtensionContext.hpp"

namespace extensionkit {
namespace {

constexpr std::size_t headerLength = sizeof(std::uint32_t);

// The input items of one request, or nothing when the input ended before the whole body arrived.
std::optional<std::vector<NSExtensionItem>> readBody(int in, std::uint32_t length, const NativeMessagingLimits& limits) {
    const std::size_t chunk = std::max<std::size_t>(limits.chunkLength, 1);
    if (length > limits.maxRequestLength) {
        std::vector<char> scratch(std::min<std::size_t>(chunk, length));
        std::size_t left = length;
        while (left > 0) {
            const std::size_t want = std::min(left, scratch.size());
            if (readFully(in, scratch.data(), want) != want) {
                return std::nullopt;
            }
            left -= want;
        }
        return std::vector<NSExtensionItem>{};
    }

    // The body grows with the bytes that really arrive, never ahead of them.
    std::string message;
    while (message.size() < length) {
        const std::size_t want = std::min<std::size_t>(chunk, length - message.size());
        const std::size_t before = message.size();
        message.resize(before + want);
        const std::size_t got = readFully(in, message.data() + before, want);
        if (got != want) {
            return std::nullopt;
        }
    }
    std::vector<NSExtensionItem> items;
    items.push_back(NSExtensionItem{std::move(message)});
    return items;
}

bool writeReply(int out, const std::string& reply) {
    const auto length = static_cast<std::uint32_t>(reply.size());
    char header[headerLength];
    std::memcpy(header, &length, headerLength);
    // Header and body go out in one unbuffered write: the reply is with the browser when this returns.
    std::string frame(header, headerLength);
    frame += reply;
    return writeFully(out, frame.data(), frame.size());
}

}  // namespace

NativeMessagingEnd runNativeMessaging(int in, int out, const PrincipalClassFactory& makeHandler,
                                      const NativeMessagingLimits& limits) {
    for (;;) {
        char header[headerLength];
        if (readFully(in, header, headerLength) != headerLength) {
            return NativeMessagingEnd::endOfInput;
        }
        std::uint32_t length = 0;
        std::memcpy(&length, header, headerLength);

        auto inputItems = readBody(in, length, limits);
        if (!inputItems) {
            return NativeMessagingEnd::endOfInput;
        }

        // The handler lives until its completion handler has run, which may still refer to it.
        NSExtensionContext context(std::move(*inputItems));
        const auto handler = makeHandler();
        handler->beginRequest(context);
        const auto reply = context.encodedReply();
        if (!reply) {
            return NativeMessagingEnd::requestNotCompleted;
        }
        if (!writeReply(out, *reply)) {
            return NativeMessagingEnd::outputClosed;
        }
        context.finish();
    }
}

}  // namespace extensionkit
