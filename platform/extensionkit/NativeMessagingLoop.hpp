#pragma once

#include <cstddef>
#include <cstdint>

#include "extensionkit/NSExtensionRequestHandling.hpp"

namespace extensionkit {

// Native messaging as the browser speaks it on a host's standard input and output: every message, in
// both directions, is a 32-bit length in native byte order followed by that many bytes of UTF-8 JSON.
struct NativeMessagingLimits {
    // The longest request whose text is kept and handed to the handler. The browser itself refuses to
    // send an extension message longer than 64 MiB, so a longer one comes from something else: its
    // bytes are read and dropped in small chunks (memory never follows an announced length), and the
    // request is still answered once, with no input items, when all of it has arrived.
    std::uint32_t maxRequestLength = 64u * 1024u * 1024u;

    // Bytes read at a time while a request body arrives or is dropped.
    std::size_t chunkLength = 64u * 1024u;
};

// How a run of the loop ended.
enum class NativeMessagingEnd {
    endOfInput,          // the input ended between requests, or in the middle of one (not answered)
    outputClosed,        // a reply could not be written: the browser has gone away
    requestNotCompleted  // the handler returned without completing its request
};

// Serves requests from in until the input ends: for each complete request, makes its context, hands it
// to a new principal-class instance, and writes exactly one reply to out: the JSON array of the items
// the request was completed with. The request's text is never parsed. A request the handler leaves
// uncompleted ends the loop without a reply, so the browser sees the host exit instead of waiting.
NativeMessagingEnd runNativeMessaging(int in, int out, const PrincipalClassFactory& makeHandler,
                                      const NativeMessagingLimits& limits = {});

}  // namespace extensionkit
