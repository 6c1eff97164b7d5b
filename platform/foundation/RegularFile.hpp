#pragma once

// Reads a whole regular file, up to a size, without ever waiting: a FIFO, a device or a socket given where a
// file belongs is refused at once (opening a FIFO for reading would wait for a writer that may never come),
// as is a folder or anything longer than the caller takes.
//
//   auto text = foundation::readRegularFile("desktop.json", 256 * 1024);
//   if (!text) report(text.reason());  // "desktop.json is not a regular file"

#include "foundation/Result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace foundation {

Result<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maximumSize);

}  // namespace foundation
