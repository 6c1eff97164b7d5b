/*
 * Makes the page's access token from kernel random bytes and checks candidates against it.
 */
#include "AccessToken.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace widgethost::serve {

std::optional<AccessToken> AccessToken::generate() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from filled until all 32 are there.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) {
        // High half first: the byte 0x3f becomes "3f".
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return AccessToken(std::move(text));
}

bool AccessToken::matches(std::string_view candidate) const {
    // The length is no secret (every token has 64 digits); the contents are compared without an early exit.
    if (candidate.size() != text_.size()) return false;
    // Differing bits gather here, so one unequal character leaves it non-zero.
    unsigned difference = 0;
    for (std::size_t i = 0; i < text_.size(); ++i)
        difference |= static_cast<unsigned char>(text_[i]) ^ static_cast<unsigned char>(candidate[i]);
    return difference == 0;
}

}  // namespace widgethost::serve
