#pragma once

#include <functional>
#include <memory>

namespace extensionkit {

class NSExtensionContext;

// What the principal class of a request-handling extension conforms to: the host creates one and hands
// it the context of a request.
class NSExtensionRequestHandling {
public:
    virtual ~NSExtensionRequestHandling() = default;

    // Called once per request. The request is expected to be completed on the context before this returns.
    virtual void beginRequest(NSExtensionContext& context) = 0;
};

// Makes a fresh principal-class instance; the host calls it for every request it delivers.
using PrincipalClassFactory = std::function<std::unique_ptr<NSExtensionRequestHandling>()>;

// The factory of a principal class T that is default-constructible.
template <class T>
PrincipalClassFactory principalClass() {
    return [] { return std::make_unique<T>(); };
}

}  // namespace extensionkit
