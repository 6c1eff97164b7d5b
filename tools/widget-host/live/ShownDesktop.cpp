#include "ShownDesktop.hpp"

#include "toolkit/view/EnvironmentNames.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace widgethost::serve {

std::string widgetText(const Placement& placement) {
    return placement.kind + " (" + std::string(toolkit::shortName(placement.family)) + ")";
}

std::optional<PictureStyle> PictureStyle::parse(const std::string& scheme, const std::string& mode, const std::string& scale) {
    PictureStyle style;
    const auto namedScheme = toolkit::schemeNamed(scheme);
    const auto namedMode = toolkit::modeNamed(mode);
    if (!namedScheme || !namedMode) return std::nullopt;
    style.scheme = *namedScheme;
    style.mode = *namedMode;
    if (scale.empty() || scale.size() > 16) return std::nullopt;
    // from_chars reads the same whatever the process's locale.
    double value = 0;
    const auto [end, error] = std::from_chars(scale.data(), scale.data() + scale.size(), value);
    if (error != std::errc() || end != scale.data() + scale.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
    // A browser zoomed in or out asks for odd ratios: the nearest quarter from 1 to 4 bounds the pictures kept.
    style.scale = std::clamp(std::round(value * 4) / 4, 1.0, 4.0);
    return style;
}

}  // namespace widgethost::serve
