#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "toolkit/view/View.hpp"

namespace toolkit {

// The elements views are made of. Each returns a View; modifiers chain on it.

View EmptyView();
View Group(std::vector<View> children);
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View VStack(std::vector<View> children);
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(std::vector<View> children);
View Spacer(std::optional<double> minLength = std::nullopt);

View Text(LocalizedKey key);
View Text(LocalizedKey formatKey, std::int64_t argument);  // "%lld" with a decimal integer
View Text(Verbatim text);

// The name of a system symbol, e.g. SystemName("mic.fill").
struct SystemName {
    std::string name;
    explicit SystemName(std::string n) : name(std::move(n)) {}
};

// A bundle whose resources a view names; `main()` is the bundle of the extension that made the view.
struct Bundle {
    std::string identifier = "main";
    static Bundle main() { return {}; }
};

View Image(SystemName symbol);
View Image(std::string resourceName, Bundle bundle = Bundle::main());
View Label(TextContent title, View icon);
View Label(TextContent title, SystemName symbol);
View Link(std::string destination, View label);

// A shape, drawn by filling it or by stroking along the inside of its border.
class Shape {
public:
    explicit Shape(node::Shape::Kind kind) : kind_(kind) {}
    View fill(ShapeStyle style) const;
    View strokeBorder(ShapeStyle style, node::StrokeStyle stroke) const;
    View strokeBorder(ShapeStyle style, double lineWidth = 1) const;
    operator View() const;  // NOLINT: filled with the foreground style

private:
    node::Shape::Kind kind_;
};

using StrokeStyle = node::StrokeStyle;
using LineCap = node::StrokeStyle::LineCap;
using LineJoin = node::StrokeStyle::LineJoin;

Shape Circle();
Shape Rectangle();
// A rectangle whose corners are concentric with those of the container it lies in (the widget).
Shape ContainerRelativeShape();

namespace detail {
template <class Id>
std::string identityText(const Id& id) {
    if constexpr (std::is_convertible_v<const Id&, std::string>) {
        return std::string(id);
    } else if constexpr (std::is_arithmetic_v<Id>) {
        return std::to_string(id);
    } else {
        return id.string();  // e.g. a UUID value
    }
}
}  // namespace detail

// One child per element of `range`, in order, each keyed by `id(element)`.
template <class Range, class IdOf, class Builder>
View ForEach(const Range& range, IdOf id, Builder builder) {
    std::vector<View> children;
    for (const auto& element : range) {
        children.push_back(View(builder(element)).id(detail::identityText(id(element))));
    }
    return Group(std::move(children));
}

}  // namespace toolkit
