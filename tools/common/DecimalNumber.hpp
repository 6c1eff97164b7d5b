#pragma once

// A finite decimal number written as the C locale writes it ("2", "-0.5", "1e3"), read the same whatever
// the process's locale; nothing for anything else (blank, a leading "+" or space, hexadecimal, "inf",
// "nan", trailing text).
//
//   tools::decimalNumber("2.5")  // 2.5
//   tools::decimalNumber("2,5")  // nothing
//
// Read with the C library rather than std::from_chars, whose floating-point half brings in the maths
// library: a program that starts once per request would load it at every start for this alone.

#include <optional>
#include <string_view>

namespace tools {

std::optional<double> decimalNumber(std::string_view text);

}  // namespace tools
