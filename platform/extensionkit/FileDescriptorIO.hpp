#pragma once

#include <cstddef>

namespace extensionkit {

// Reads until size bytes have arrived, the input ends or a read fails; retries reads a signal
// interrupted. Returns how many bytes were read: fewer than size means the input ended (or broke).
std::size_t readFully(int fd, void* buffer, std::size_t size);

// Writes all size bytes, retrying interrupted and partial writes; false when the output is gone.
bool writeFully(int fd, const void* buffer, std::size_t size);

}  // namespace extensionkit
