#include "toolkit/view/LayoutDirection.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace toolkit {

LayoutDirection layoutDirection(std::string_view locale) {
    // The language is the tag's first part: "he" of "he_IL.UTF-8@euro", "fa" of "fa-IR".
    const std::size_t end = std::min(locale.find_first_of("_-.@"), locale.size());
    std::string language(locale.substr(0, std::min<std::size_t>(end, 8)));
    std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Languages written right to left (Hebrew, Yiddish, Arabic and those written in its script,
    // Dhivehi, Syriac), with "iw", Hebrew's former code.
    static constexpr std::array<std::string_view, 16> rightToLeft = {"ar", "arc", "ckb", "dv", "fa", "he", "iw", "ks", "ps",
                                                                     "sd",  "syr", "ug", "ur", "yi", "ji", "prs"};
    return std::find(rightToLeft.begin(), rightToLeft.end(), language) != rightToLeft.end() ? LayoutDirection::rightToLeft
                                                                                            : LayoutDirection::leftToRight;
}

}  // namespace toolkit
