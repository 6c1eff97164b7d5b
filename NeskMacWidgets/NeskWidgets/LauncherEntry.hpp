#pragma once

#include "foundation/Date.hpp"

namespace nesk {

// The launcher widgets' timeline entry: only the time the provider made it. Its printable content is
// that date alone.
struct LauncherEntry {
    foundation::Date date;
};

}  // namespace nesk
