#pragma once

#include <string>
#include <string_view>

namespace widgethost::desktop {

// The ids of widget instances: UUIDs in their 36-character form with upper-case digits.
//
// A widget the person adds gets a random one. A widget no file has given an id yet (the widgets of a file
// an earlier host wrote, every widget of a desktop without a file) gets one made from what it is, so that it
// is the same each time it is read until the file is written with it: the same seed, the same id (a version 8
// UUID, its bits drawn from two 64-bit FNV-1a hashes of the seed).
std::string randomInstanceId();
std::string instanceIdFor(std::string_view seed);

}  // namespace widgethost::desktop
