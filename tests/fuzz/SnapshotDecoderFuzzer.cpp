// libFuzzer target for the snapshot decoder: no input may crash it, and any input it accepts must
// survive the writer encoding: encode, decode again, and get an equal snapshot and the same text.
#include "snapshot/NowSnapshot.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = nesk::NowSnapshot::decodeJSON(std::span(data, size));
    if (!decoded) return 0;
    const std::string json = decoded->encodeJSON();
    const auto again = nesk::NowSnapshot::decodeJSON(json);
    if (!again || !(*again == *decoded) || again->encodeJSON() != json) std::abort();
    return 0;
}
