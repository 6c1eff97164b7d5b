#pragma once

namespace extensionkit {

// The platform's base object class. It carries nothing; classes the host creates derive from it.
class NSObject {
public:
    NSObject() = default;
    virtual ~NSObject() = default;

    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
};

}  // namespace extensionkit
