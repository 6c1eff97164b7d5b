#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/view/Accessibility.hpp"
#include "toolkit/view/DimensionExpression.hpp"
#include "toolkit/view/Font.hpp"
#include "toolkit/view/Geometry.hpp"
#include "toolkit/view/ShapeStyle.hpp"

namespace toolkit {

// The plain tree a view description becomes once evaluated: composite bodies expanded, texts looked
// up. It is what the archive carries and what the layout engine, the renderer, the accessibility tree
// and hit-testing read. Every node is one element or one modifier; a modifier's subject is its first
// child (`content`), a background its second.
namespace node {

// Elements.
struct Group {};  // children laid out together; inside a stack they join the stack's children
struct Stack {
    Axis axis = Axis::vertical;
    HorizontalAlignment horizontal = HorizontalAlignment::center;  // cross alignment of a vertical stack
    VerticalAlignment vertical = VerticalAlignment::center;        // cross alignment of a horizontal stack
    std::optional<double> spacing;                                 // absent: the host's default spacing
    friend bool operator==(const Stack&, const Stack&) = default;
};
struct Spacer {
    std::optional<double> minLength;  // absent: the host's default minimum
    friend bool operator==(const Spacer&, const Spacer&) = default;
};
struct Text {
    std::string string;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Image {
    enum class Source { systemSymbol, resource };
    Source source = Source::systemSymbol;
    std::string name;
    std::string bundle;  // resources: the bundle's identifier ("main" for the extension's own bundle)
    friend bool operator==(const Image&, const Image&) = default;
};
struct StrokeStyle {
    enum class LineCap { butt, round, square };
    enum class LineJoin { miter, round, bevel };
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};
struct Shape {
    enum class Kind { rectangle, circle, containerRelative };
    enum class Drawing { fill, strokeBorder };
    Kind kind = Kind::rectangle;
    Drawing drawing = Drawing::fill;
    std::optional<ShapeStyle> style;  // absent: the foreground style in effect
    StrokeStyle stroke;               // strokeBorder only
    friend bool operator==(const Shape&, const Shape&) = default;
};
struct Link {  // children: the label
    std::string destination;
    friend bool operator==(const Link&, const Link&) = default;
};
struct Label {};  // children: title, icon

// Modifiers; children[0] is the view they apply to.
struct Frame {
    // A fixed frame sets width and/or height; a flexible one clamps the proposal between min and max.
    bool flexible = false;
    std::optional<double> width, height;                                         // fixed
    std::optional<double> minWidth, idealWidth, maxWidth, minHeight, idealHeight, maxHeight;  // flexible
    Alignment alignment = Alignment::center;
    friend bool operator==(const Frame&, const Frame&) = default;
};
struct Padding {
    EdgeInsets insets;
    friend bool operator==(const Padding&, const Padding&) = default;
};
struct Background {  // children: content, background
    Alignment alignment = Alignment::center;
    friend bool operator==(const Background&, const Background&) = default;
};
struct FontModifier {
    Font font;
    friend bool operator==(const FontModifier&, const FontModifier&) = default;
};
struct ForegroundStyle {
    ShapeStyle style;
    friend bool operator==(const ForegroundStyle&, const ForegroundStyle&) = default;
};
struct LineLimit {
    std::optional<int> limit;  // absent: no limit
    friend bool operator==(const LineLimit&, const LineLimit&) = default;
};
struct MinimumScaleFactor {
    double factor = 1;
    friend bool operator==(const MinimumScaleFactor&, const MinimumScaleFactor&) = default;
};
struct LayoutPriority {
    double priority = 0;
    friend bool operator==(const LayoutPriority&, const LayoutPriority&) = default;
};
struct AlignmentGuide {
    VerticalAlignment guide = VerticalAlignment::firstTextBaseline;
    DimensionExpression value;
    friend bool operator==(const AlignmentGuide&, const AlignmentGuide&) = default;
};
struct AccessibilityElement {
    AccessibilityChildBehavior children = AccessibilityChildBehavior::contain;
    friend bool operator==(const AccessibilityElement&, const AccessibilityElement&) = default;
};
struct AccessibilityLabel {
    std::string label;
    friend bool operator==(const AccessibilityLabel&, const AccessibilityLabel&) = default;
};
struct AccessibilityAddTraits {
    AccessibilityTraits traits;
    friend bool operator==(const AccessibilityAddTraits&, const AccessibilityAddTraits&) = default;
};
struct PrivacySensitive {
    bool sensitive = true;
    friend bool operator==(const PrivacySensitive&, const PrivacySensitive&) = default;
};
struct WidgetAccentable {
    bool accentable = true;
    friend bool operator==(const WidgetAccentable&, const WidgetAccentable&) = default;
};
struct ContainerBackground {  // children: content, background; the background fills the whole widget
    Alignment alignment = Alignment::center;
    friend bool operator==(const ContainerBackground&, const ContainerBackground&) = default;
};
struct WidgetURL {
    std::string url;
    friend bool operator==(const WidgetURL&, const WidgetURL&) = default;
};

inline bool operator==(const Group&, const Group&) { return true; }
inline bool operator==(const Label&, const Label&) { return true; }

}  // namespace node

using NodePayload = std::variant<node::Group, node::Stack, node::Spacer, node::Text, node::Image, node::Shape,
                                 node::Link, node::Label, node::Frame, node::Padding, node::Background,
                                 node::FontModifier, node::ForegroundStyle, node::LineLimit,
                                 node::MinimumScaleFactor, node::LayoutPriority, node::AlignmentGuide,
                                 node::AccessibilityElement, node::AccessibilityLabel, node::AccessibilityAddTraits,
                                 node::PrivacySensitive, node::WidgetAccentable, node::ContainerBackground,
                                 node::WidgetURL>;

struct ResolvedView {
    NodePayload payload;
    std::vector<ResolvedView> children;
    std::string id;  // the identity a ForEach gave this child; empty otherwise

    template <class T>
    const T* as() const {
        return std::get_if<T>(&payload);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(payload);
    }

    friend bool operator==(const ResolvedView&, const ResolvedView&) = default;
};

}  // namespace toolkit
