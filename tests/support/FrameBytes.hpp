#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Byte streams as the browser and the host exchange them, and in-memory files to carry them.
namespace framebytes {

// A 32-bit length in native byte order.
std::string header(std::uint32_t length);

// A whole message: its length, then its bytes.
std::string frame(std::string_view body);

// An in-memory file holding bytes, positioned at its start.
int memoryFileWith(std::string_view bytes);

// Everything in the file from its start.
std::string contentsOf(int fd);

}  // namespace framebytes
