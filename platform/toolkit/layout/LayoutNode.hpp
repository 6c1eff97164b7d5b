#pragma once

#include <optional>
#include <vector>

#include "toolkit/view/Font.hpp"
#include "toolkit/view/Geometry.hpp"
#include "toolkit/view/ResolvedView.hpp"
#include "toolkit/view/ShapeStyle.hpp"
#include "toolkit/layout/TextMeasurer.hpp"

namespace toolkit {

// What a node takes from the modifiers above it.
struct InheritedStyle {
    Font font = Font::body;
    ShapeStyle foreground = Color::primary;
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    bool privacySensitive = false;
    bool accentable = false;
    friend bool operator==(const InheritedStyle&, const InheritedStyle&) = default;
};

// How a laid-out text was set: on how many lines, whether it was cut (ended with "…"), and whether its
// first paragraph runs right to left, starting from the right edge.
struct TextLines {
    int count = 0;
    bool truncated = false;
    bool rightToLeft = false;
    friend bool operator==(const TextLines&, const TextLines&) = default;
};

// One laid-out node: the resolved node it came from, its frame in widget coordinates (points from the
// widget's top-left corner), and its laid-out children in the order of the resolved node's children
// (a stack's children flattened: groups inside it are dissolved).
struct LayoutNode {
    const ResolvedView* view = nullptr;
    Rect frame;
    std::vector<LayoutNode> children;
    InheritedStyle style;
    std::optional<TextSetting> text;      // texts: how to set it to look as measured
    std::optional<TextLines> lines;       // texts: the lines it was set in
    std::optional<double> firstBaseline;  // from the top of the frame, when the subtree has text or a guide
};

}  // namespace toolkit
