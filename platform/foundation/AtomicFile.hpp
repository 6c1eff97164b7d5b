#pragma once

// Replaces a file so that a reader, however the writer ends (killed, out of space, on a folder that turned
// read-only), finds the old file whole or the new one whole, never a part of either: the text goes to a
// temporary file beside it, is flushed to the disk, renamed over the file, and the folder is flushed so
// that the rename itself survives a crash.
//
//   if (auto written = foundation::replaceFile("desktop.json", text); !written)
//       report(written.reason());  // "cannot write desktop.json: No space left on device"
//
// A temporary file a killed writer left behind is named .NAME.partial-XXXXXX; removeLeftoverPartials
// removes those of a file.

#include "foundation/Result.hpp"

#include <filesystem>
#include <string_view>

namespace foundation {

// The file keeps the mode it had; a new one is made with mode (less the process's umask).
Result<void> replaceFile(const std::filesystem::path& path, std::string_view text, unsigned mode = 0644);

// Removes the temporary files that writes of path which never finished left in its folder; how many.
std::size_t removeLeftoverPartials(const std::filesystem::path& path);

}  // namespace foundation
