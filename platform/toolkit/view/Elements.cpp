/*
 * Builds views by wrapping a node payload and its children in a shared source. The public
 * functions only fill in payloads and pass them to two local helpers, one for texts and one for
 * everything else, and the shorter overloads delegate to the fuller ones. Nothing is measured or
 * laid out here.
 */
#include "toolkit/view/Elements.hpp"

namespace toolkit {

namespace {

// The braces fill the source's fields by position, so they depend on the order in which
// `ViewSource` declares them. The text content stays absent.
View element(NodePayload payload, std::vector<View> children = {}) {
    return View(std::make_shared<ViewSource>(ViewSource{std::move(payload), std::move(children), {}, std::nullopt, {}}));
}

// The content travels beside the node, in the source's optional field, while the `node::Text`
// itself starts out with its default values.
View text(TextContent content) {
    return View(std::make_shared<ViewSource>(ViewSource{node::Text{}, {}, {}, std::move(content), {}}));
}

}  // namespace

View EmptyView() { return View(); }

View Group(std::vector<View> children) { return element(node::Group{}, std::move(children)); }

View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    node::Stack stack;
    stack.axis = Axis::vertical;
    // Only the alignment across the stack's axis is set; the vertical one keeps its default, since
    // layout does not read it for a vertical stack.
    stack.horizontal = alignment;
    stack.spacing = spacing;
    return element(stack, std::move(children));
}

// Absent spacing is passed on as such, and layout puts its default of 8 in its place.
View VStack(std::vector<View> children) { return VStack(HorizontalAlignment::center, std::nullopt, std::move(children)); }

View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    node::Stack stack;
    stack.axis = Axis::horizontal;
    stack.vertical = alignment;
    stack.spacing = spacing;
    return element(stack, std::move(children));
}

View HStack(std::vector<View> children) { return HStack(VerticalAlignment::center, std::nullopt, std::move(children)); }

View Spacer(std::optional<double> minLength) { return element(node::Spacer{minLength}); }

View Text(LocalizedKey key) { return text(TextContent(std::move(key))); }

View Text(LocalizedKey formatKey, std::int64_t argument) { return text(TextContent(std::move(formatKey), argument)); }

View Text(Verbatim verbatim) { return text(TextContent(std::move(verbatim))); }

View Image(SystemName symbol) {
    return element(node::Image{node::Image::Source::systemSymbol, std::move(symbol.name), {}});
}

View Image(std::string resourceName, Bundle bundle) {
    return element(node::Image{node::Image::Source::resource, std::move(resourceName), std::move(bundle.identifier)});
}

// The title is the first child and the icon the second.
View Label(TextContent title, View icon) { return element(node::Label{}, {text(std::move(title)), std::move(icon)}); }

View Label(TextContent title, SystemName symbol) { return Label(std::move(title), Image(std::move(symbol))); }

View Link(std::string destination, View label) { return element(node::Link{std::move(destination)}, {std::move(label)}); }

// The drawing mode is left at the node's default, unlike in `strokeBorder`, which sets it.
View Shape::fill(ShapeStyle style) const {
    node::Shape shape;
    shape.kind = kind_;
    shape.style = std::move(style);
    return element(shape);
}

View Shape::strokeBorder(ShapeStyle style, node::StrokeStyle stroke) const {
    node::Shape shape;
    shape.kind = kind_;
    shape.drawing = node::Shape::Drawing::strokeBorder;
    shape.style = std::move(style);
    shape.stroke = std::move(stroke);
    return element(shape);
}

// The other stroke settings, such as cap and join, keep their defaults.
View Shape::strokeBorder(ShapeStyle style, double lineWidth) const {
    node::StrokeStyle stroke;
    stroke.lineWidth = lineWidth;
    return strokeBorder(std::move(style), stroke);
}

// Lets a bare shape stand where a view is expected, with the node's default style and drawing.
Shape::operator View() const {
    node::Shape shape;
    shape.kind = kind_;
    return element(shape);
}

Shape Circle() { return Shape(node::Shape::Kind::circle); }

Shape Rectangle() { return Shape(node::Shape::Kind::rectangle); }

Shape ContainerRelativeShape() { return Shape(node::Shape::Kind::containerRelative); }

}  // namespace toolkit
