// libFuzzer target for the reader of stored values: no input may crash it or take time and memory out of
// proportion to its size (libFuzzer's time and memory limits catch that). The blob reader, which looks
// only at the top object, agrees with the full reader on every list the full reader accepts, and a value
// that is read and written again reads back.
#include "foundation/PropertyList.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using foundation::PropertyList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    const auto value = foundation::decodeBinaryPropertyList(bytes);
    const auto blob = foundation::decodeBinaryPropertyListData(bytes);
    if (!value) return 0;
    // A readable list gives its blob when it holds one at its top, and is of another kind otherwise.
    if (const auto* held = value->get<PropertyList::Data>();
        held != nullptr ? !(blob == *held) : blob.ok() || blob.failure() != foundation::NotData::otherKind)
        std::abort();
    if (const auto again = foundation::encodeBinaryPropertyList(*value); again && !foundation::decodeBinaryPropertyList(*again))
        std::abort();
    (void)foundation::encodeXMLPropertyList(*value);
    return 0;
}
