#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace widgethost::serve {

// The secret every request to the live page must carry: 32 bytes from the kernel's CSPRNG, as 64
// lower-case hex digits.
class AccessToken {
public:
    // Nothing when the kernel gives no random bytes.
    static std::optional<AccessToken> generate();

    const std::string& text() const { return text_; }
    // Compares in time that depends only on the candidate's length, never on where it differs.
    bool matches(std::string_view candidate) const;

private:
    explicit AccessToken(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace widgethost::serve
