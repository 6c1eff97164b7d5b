#pragma once

#include <cstdint>

namespace toolkit {

// How an accessibility element treats the elements of its subtree.
enum class AccessibilityChildBehavior {
    ignore,   // one element; the children are hidden
    combine,  // one element whose label joins the children's texts
    contain,  // a container: the children stay elements of their own
};

// What an element is, as assistive technology announces it. A set of flags.
struct AccessibilityTraits {
    std::uint32_t bits = 0;

    static const AccessibilityTraits isButton, isLink, isHeader, isImage, isStaticText;

    constexpr AccessibilityTraits operator|(AccessibilityTraits other) const { return {bits | other.bits}; }
    constexpr bool contains(AccessibilityTraits other) const { return (bits & other.bits) == other.bits; }
    constexpr bool empty() const { return bits == 0; }

    friend bool operator==(const AccessibilityTraits&, const AccessibilityTraits&) = default;
};

inline constexpr AccessibilityTraits AccessibilityTraits::isButton{1u << 0};
inline constexpr AccessibilityTraits AccessibilityTraits::isLink{1u << 1};
inline constexpr AccessibilityTraits AccessibilityTraits::isHeader{1u << 2};
inline constexpr AccessibilityTraits AccessibilityTraits::isImage{1u << 3};
inline constexpr AccessibilityTraits AccessibilityTraits::isStaticText{1u << 4};

}  // namespace toolkit
