#pragma once

#include <cstdlib>

namespace foundation {

// How a program ends once its output is written. Quick-start programs (see cmake/QuickStart.cmake) end
// at once with _Exit: the kernel takes back their memory and descriptors in one go, where returning from
// main would first destroy every global and free the heap piece by piece, while the program that started
// them waits. Every other program, and every sanitized build (whose leak checker runs at exit), returns
// the code to end normally.
//   int main(int argc, char** argv) { return foundation::endProgram(run(argc, argv)); }
inline int endProgram(int code) {
#if NESK_QUICK_START
    std::_Exit(code);
#endif
    return code;
}

}  // namespace foundation
