#pragma once

// Paths relative to the running program, so that a program finds what was installed with it under any
// prefix, and in a build tree laid out the same way.
//
//   foundation::besideProgram("../libexec/tool/helper")  // /opt/x/libexec/tool/helper for /opt/x/bin/tool

#include <filesystem>

namespace foundation {

// The folder of the running program (through /proc/self/exe); empty when it cannot be told.
const std::filesystem::path& programFolder();

// relative, taken from the program's folder and normalised; relative itself when the folder is unknown.
std::filesystem::path besideProgram(const std::filesystem::path& relative);

}  // namespace foundation
