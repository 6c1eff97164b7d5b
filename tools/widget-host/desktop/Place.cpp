/*
 * Turns anchors into their names and back through one table, joins the names for messages, and
 * writes numbers of points as text.
 */
#include "Place.hpp"

#include <cstdio>
#include <utility>

namespace widgethost::desktop {
namespace {

// Kept in the order of Anchor's values, because name() uses the value as an index: Anchor::left is
// 3, the fourth entry.
constexpr std::pair<std::string_view, Anchor> anchors[] = {
    {"top-left", Anchor::topLeft},       {"top", Anchor::top},       {"top-right", Anchor::topRight},
    {"left", Anchor::left},              {"center", Anchor::center}, {"right", Anchor::right},
    {"bottom-left", Anchor::bottomLeft}, {"bottom", Anchor::bottom}, {"bottom-right", Anchor::bottomRight},
};

}  // namespace

std::optional<Anchor> anchorNamed(std::string_view name) {
    for (const auto& [text, anchor] : anchors)
        if (name == text) return anchor;
    return std::nullopt;
}

std::string_view name(Anchor anchor) {
    return anchors[static_cast<std::size_t>(anchor)].first;
}

std::vector<std::string> anchorNames() {
    std::vector<std::string> names;
    for (const auto& [text, anchor] : anchors) names.emplace_back(text);
    return names;
}

std::string anchorChoices() {
    std::string choices;
    for (std::size_t i = 0; i < std::size(anchors); ++i) {
        // Of the nine names, the last (i = 8) gets " or " before it, those at 1 to 7 a comma.
        if (i > 0) choices += i + 1 == std::size(anchors) ? " or " : ", ";
        choices += anchors[i].first;
    }
    return choices;
}

std::string pointsText(double points) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 40.50 gives 40.5, but 1234567
    // gives 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", points);
    return text;
}

}  // namespace widgethost::desktop
