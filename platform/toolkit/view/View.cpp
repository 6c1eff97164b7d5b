/*
 * Builds view descriptions by wrapping: a modifier makes a new node whose first child is the view
 * it was called on, and leaves that view untouched. Nearly all modifiers go through modified();
 * id() instead copies the node. Nothing is measured, drawn or looked up here, as resolve() later
 * walks the nodes. Call order becomes nesting: v.padding(8).background(c) gives a Background
 * holding the Padding that holds v.
 */
#include "toolkit/view/View.hpp"

namespace toolkit {

// An empty view is a Group without children, so the source pointer is set even here.
View::View() : source_(std::make_shared<ViewSource>(ViewSource{node::Group{}, {}, {}, std::nullopt, {}})) {}

// Copying *this into the children copies a shared pointer, not the subtree.
View View::modified(NodePayload payload) const {
    return View(std::make_shared<ViewSource>(ViewSource{std::move(payload), {*this}, {}, std::nullopt, {}}));
}

// The order is fixed: content first, the second view after it, as readers of the resolved tree
// expect.
View View::modified(NodePayload payload, View second) const {
    return View(std::make_shared<ViewSource>(ViewSource{std::move(payload), {*this, std::move(second)}, {}, std::nullopt, {}}));
}

View View::font(Font f) const { return modified(node::FontModifier{std::move(f)}); }

View View::foregroundStyle(ShapeStyle style) const { return modified(node::ForegroundStyle{std::move(style)}); }

View View::lineLimit(std::optional<int> limit) const { return modified(node::LineLimit{limit}); }

View View::minimumScaleFactor(double factor) const { return modified(node::MinimumScaleFactor{factor}); }

View View::frame(double width, double height, Alignment alignment) const {
    return frame(FixedFrame{width, height, alignment});
}

// Leaves flexible false; a dimension not given stays absent rather than becoming 0.
View View::frame(FixedFrame f) const {
    node::Frame n;
    n.width = f.width;
    n.height = f.height;
    n.alignment = f.alignment;
    return modified(n);
}

View View::frame(FlexibleFrame f) const {
    node::Frame n;
    n.flexible = true;
    n.minWidth = f.minWidth;
    n.idealWidth = f.idealWidth;
    n.maxWidth = f.maxWidth;
    n.minHeight = f.minHeight;
    n.idealHeight = f.idealHeight;
    n.maxHeight = f.maxHeight;
    n.alignment = f.alignment;
    return modified(n);
}

View View::frame(MaxWidth maxWidth, MaxHeight maxHeight, Alignment alignment) const {
    FlexibleFrame f;
    f.maxWidth = maxWidth.value;
    f.maxHeight = maxHeight.value;
    f.alignment = alignment;
    return frame(f);
}

// Only the maximum width is set, so the height bounds stay absent.
View View::frame(MaxWidth maxWidth, Alignment alignment) const {
    FlexibleFrame f;
    f.maxWidth = maxWidth.value;
    f.alignment = alignment;
    return frame(f);
}

View View::frame(MaxHeight maxHeight, Alignment alignment) const {
    FlexibleFrame f;
    f.maxHeight = maxHeight.value;
    f.alignment = alignment;
    return frame(f);
}

View View::padding(EdgeInsets insets) const { return modified(node::Padding{insets}); }

View View::padding(double length) const { return padding(EdgeInsets::all(length)); }

View View::layoutPriority(double priority) const { return modified(node::LayoutPriority{priority}); }

View View::alignmentGuide(VerticalAlignment guide, DimensionExpression value) const {
    return modified(node::AlignmentGuide{guide, value});
}

View View::background(View back, Alignment alignment) const { return modified(node::Background{alignment}, std::move(back)); }

// A default Shape is a filled rectangle, so setting the style is enough to make a plain fill.
View View::background(ShapeStyle style) const {
    node::Shape fill;
    fill.style = std::move(style);
    return background(View(std::make_shared<ViewSource>(ViewSource{fill, {}, {}, std::nullopt, {}})));
}

View View::accessibilityElement(AccessibilityChildBehavior children) const {
    return modified(node::AccessibilityElement{children});
}

// Bypasses modified() because the label may be a key still to be looked up. It waits in the node's
// text, and resolveNode writes the resulting string into the empty payload.
View View::accessibilityLabel(TextContent label) const {
    return View(std::make_shared<ViewSource>(
        ViewSource{node::AccessibilityLabel{}, {*this}, {}, std::move(label), {}}));
}

View View::accessibilityAddTraits(AccessibilityTraits traits) const { return modified(node::AccessibilityAddTraits{traits}); }

View View::privacySensitive(bool sensitive) const { return modified(node::PrivacySensitive{sensitive}); }

View View::widgetAccentable(bool accentable) const { return modified(node::WidgetAccentable{accentable}); }

View View::containerBackground(ShapeStyle style, ContainerBackgroundPlacement placement, Alignment alignment) const {
    node::Shape fill;
    fill.style = std::move(style);
    return containerBackground(View(std::make_shared<ViewSource>(ViewSource{fill, {}, {}, std::nullopt, {}})), placement,
                               alignment);
}

View View::containerBackground(View back, ContainerBackgroundPlacement, Alignment alignment) const {
    return modified(node::ContainerBackground{alignment}, std::move(back));
}

View View::widgetURL(std::string url) const { return modified(node::WidgetURL{std::move(url)}); }

// Copies the node because other views may share it and must keep their own identity. No level is
// added, so a second id() replaces the first. A modifier applied afterwards wraps the node in one
// with an empty id, so set the identity last if the outermost node is to carry it.
View View::id(std::string identity) const {
    auto copy = std::make_shared<ViewSource>(*source_);
    copy->id = std::move(identity);
    return View(std::move(copy));
}

}  // namespace toolkit
