#pragma once

#include <string_view>

namespace toolkit {

// Which way the widget's layout runs: what leading and trailing mean. Right to left mirrors the whole
// layout (leading is the right edge, a horizontal stack's first child the rightmost); the texts
// themselves are not mirrored, and each paragraph takes its own direction from its first strong letter.
enum class LayoutDirection { leftToRight, rightToLeft };

// The layout direction of a locale ("he", "ar_EG.UTF-8", "fa-IR"): right to left for the languages
// written right to left, left to right for every other locale, an empty or unreadable one included.
LayoutDirection layoutDirection(std::string_view locale);

}  // namespace toolkit
