#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/view/ResolvedView.hpp"
#include "toolkit/view/TextContent.hpp"

namespace toolkit {

struct ViewSource;
class View;

// A composite view: a plain value whose body() describes its content. Its Environment<T> fields read the
// environment in which the toolkit evaluates that body.
template <class T>
concept CompositeView = requires(const T& view) {
    { view.body() } -> std::same_as<View>;
};

// A flexible frame: clamps the proposal between its bounds; a maximum of `infinity` takes all that is
// proposed.
struct FlexibleFrame {
    std::optional<double> minWidth, idealWidth, maxWidth, minHeight, idealHeight, maxHeight;
    Alignment alignment = Alignment::center;
};

// A fixed frame: sets the width and/or the height and aligns the content inside.
struct FixedFrame {
    std::optional<double> width, height;
    Alignment alignment = Alignment::center;
};

// Bounds of a flexible frame, named so that a call reads `.frame(MaxWidth(infinity), MaxHeight(infinity))`.
struct MaxWidth {
    double value;
    explicit MaxWidth(double v) : value(v) {}
};
struct MaxHeight {
    double value;
    explicit MaxHeight(double v) : value(v) {}
};

struct Frame {
    // All the width and height proposed, content placed by `alignment`.
    static FlexibleFrame fill(Alignment alignment = Alignment::center) {
        FlexibleFrame frame;
        frame.maxWidth = infinity;
        frame.maxHeight = infinity;
        frame.alignment = alignment;
        return frame;
    }
};

enum class ContainerBackgroundPlacement { widget };

// A view description: a plain value, cheap to copy (it shares its immutable node). Elements are made by
// the functions of Elements.hpp; each modifier returns a new view that wraps this one, so modifiers
// chain in the order they apply.
class View {
public:
    View();  // an empty view
    template <CompositeView T>
    View(T composite);  // NOLINT(google-explicit-constructor): a composite is a view

    // Text and glyphs.
    View font(Font font) const;
    View foregroundStyle(ShapeStyle style) const;
    View lineLimit(std::optional<int> limit) const;
    View minimumScaleFactor(double factor) const;

    // Layout.
    View frame(double width, double height, Alignment alignment = Alignment::center) const;
    View frame(FixedFrame frame) const;
    View frame(FlexibleFrame frame) const;
    View frame(MaxWidth maxWidth, MaxHeight maxHeight, Alignment alignment = Alignment::center) const;
    View frame(MaxWidth maxWidth, Alignment alignment = Alignment::center) const;
    View frame(MaxHeight maxHeight, Alignment alignment = Alignment::center) const;
    View padding(EdgeInsets insets) const;
    View padding(double length) const;
    View layoutPriority(double priority) const;
    View alignmentGuide(VerticalAlignment guide, DimensionExpression value) const;

    // Drawing behind.
    View background(View background, Alignment alignment = Alignment::center) const;
    View background(ShapeStyle style) const;

    // Accessibility.
    View accessibilityElement(AccessibilityChildBehavior children = AccessibilityChildBehavior::ignore) const;
    View accessibilityLabel(TextContent label) const;
    View accessibilityAddTraits(AccessibilityTraits traits) const;

    // Widgets.
    View privacySensitive(bool sensitive = true) const;
    View widgetAccentable(bool accentable = true) const;
    View containerBackground(ShapeStyle style, ContainerBackgroundPlacement placement = ContainerBackgroundPlacement::widget,
                             Alignment alignment = Alignment::center) const;
    View containerBackground(View background, ContainerBackgroundPlacement placement = ContainerBackgroundPlacement::widget,
                             Alignment alignment = Alignment::center) const;
    View widgetURL(std::string url) const;

    // The same view carrying an identity among its siblings (ForEach sets it).
    View id(std::string identity) const;

    const ViewSource& source() const { return *source_; }
    explicit View(std::shared_ptr<const ViewSource> source) : source_(std::move(source)) {}

private:
    View modified(NodePayload payload) const;
    View modified(NodePayload payload, View second) const;

    std::shared_ptr<const ViewSource> source_;
};

// What a view is before evaluation: an element or modifier with its children, a text still to be looked
// up, or a composite whose body is still to be evaluated.
struct ViewSource {
    NodePayload payload;
    std::vector<View> children;
    std::string id;
    std::optional<TextContent> text;  // a Text element, or the label of an accessibilityLabel modifier
    std::function<View()> body;       // set for a composite
};

template <CompositeView T>
View::View(T composite)
    : source_(std::make_shared<ViewSource>(
          ViewSource{node::Group{}, {}, {}, std::nullopt, [c = std::move(composite)] { return c.body(); }})) {}

}  // namespace toolkit

// The elements come with the view type, so that one include is enough to write a view.
#include "toolkit/view/Elements.hpp"
