#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A universally unique identifier: 128 bits, written as 36 characters in five hexadecimal groups of
// 8, 4, 4, 4 and 12 digits joined by hyphens.
class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID (all bits zero).
    constexpr UUID() = default;
    explicit constexpr UUID(const Bytes& bytes) : bytes_(bytes) {}

    // Parses the 36-character form, digits in either case. Anything else (braces, a "urn:uuid:" prefix,
    // missing or misplaced hyphens, spaces, other lengths) gives nothing.
    static std::optional<UUID> parse(std::string_view text);
    // A fresh random (version 4) UUID.
    static UUID random();

    // The 36-character form with upper-case digits.
    std::string uuidString() const;
    constexpr const Bytes& bytes() const { return bytes_; }

    friend constexpr bool operator==(const UUID&, const UUID&) = default;

private:
    Bytes bytes_{};
};

}  // namespace foundation

template <>
struct std::hash<foundation::UUID> {
    std::size_t operator()(const foundation::UUID& uuid) const noexcept;
};
