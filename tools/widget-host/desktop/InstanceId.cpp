/*
 * Makes the id text of widget instances, from a random UUID or by hashing a seed twice and laying
 * the two results into the sixteen bytes of one.
 */
#include "InstanceId.hpp"

#include "foundation/UUID.hpp"

#include <cstdint>

namespace widgethost::desktop {
namespace {

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
    for (const char c : text) {
        // Without the cast, a byte of 0x80 or more could sign-extend and flip the hash's upper
        // bits as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

std::string randomInstanceId() {
    return foundation::UUID::random().uuidString();
}

std::string instanceIdFor(std::string_view seed) {
    const std::uint64_t high = fnv1a(seed, 0xcbf29ce484222325ULL), low = fnv1a(seed, 0x84222325cbf29ce4ULL);
    foundation::UUID::Bytes bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    // Has to follow the loop, which fills this byte with hash bits: 0x5A becomes 0x8A.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);  // version 8
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC's variant
    return foundation::UUID(bytes).uuidString();
}

}  // namespace widgethost::desktop
