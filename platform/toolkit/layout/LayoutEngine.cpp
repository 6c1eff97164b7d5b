#include "toolkit/layout/LayoutEngine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "toolkit/view/DimensionExpression.hpp"
#include "toolkit/layout/StackDistribution.hpp"
#include "toolkit/metrics/Typography.hpp"

namespace toolkit {

struct LayoutEngine::Placed {
    const ResolvedView* view = nullptr;
    Size size;
    std::vector<std::pair<Point, PlacedPtr>> children;  // offsets from this node's top-left corner
    InheritedStyle style;
    std::optional<TextSetting> text;
    std::optional<double> baseline;
};

namespace {

constexpr double defaultSpacing = 8;     // between stack children when the stack names none
constexpr double defaultSpacerLength = 8;
constexpr double defaultShapeLength = 10;  // a shape's ideal length when nothing is proposed
constexpr double labelSpacing = 6;         // between a label's icon and its title

using PlacedPtr = LayoutEngine::PlacedPtr;

double offsetFor(HorizontalAlignment a, double container, double content) {
    switch (a) {
        case HorizontalAlignment::leading: return 0;
        case HorizontalAlignment::center: return (container - content) / 2;
        case HorizontalAlignment::trailing: return container - content;
    }
    return 0;
}

double offsetFor(VerticalAlignment a, double container, double content) {
    switch (a) {
        case VerticalAlignment::top:
        case VerticalAlignment::firstTextBaseline: return 0;
        case VerticalAlignment::center: return (container - content) / 2;
        case VerticalAlignment::bottom: return container - content;
    }
    return 0;
}

Point aligned(Alignment alignment, Size container, Size content) {
    return {offsetFor(alignment.horizontal, container.width, content.width),
            offsetFor(alignment.vertical, container.height, content.height)};
}

ProposedLength inset(ProposedLength p, double by) {
    if (!p.specified() || std::isinf(p.value)) return p;
    return {p.kind, std::max(0.0, p.value - by)};
}

// A flexible frame along one axis: what it proposes to its child, and the length it takes.
ProposedLength flexibleProposal(ProposedLength p, std::optional<double> min, std::optional<double> ideal, std::optional<double> max) {
    if (!p.specified()) {
        if (ideal) return ProposedLength::atMost(*ideal);
        return p;
    }
    double v = p.value;
    if (max) v = std::min(v, *max);
    if (min) v = std::max(v, *min);
    return {p.kind, v};
}

double flexibleLength(ProposedLength p, double child, std::optional<double> min, std::optional<double> ideal,
                      std::optional<double> max) {
    const double lower = min.value_or(child);
    const double upper = max.value_or(child);
    double wanted = p.specified() ? p.value : ideal.value_or(child);
    if (!p.specified() && std::isinf(upper)) wanted = ideal.value_or(child);
    return std::max(lower, std::min(wanted, std::max(upper, lower)));
}

void flattenInto(const ResolvedView& view, std::vector<const ResolvedView*>& items) {
    if (view.is<node::Group>()) {
        for (const auto& child : view.children) flattenInto(child, items);
    } else {
        items.push_back(&view);
    }
}

std::optional<double> lowestBaseline(const std::vector<std::pair<Point, PlacedPtr>>& children) {
    std::optional<double> top;
    for (const auto& [offset, child] : children) {
        if (child->baseline) {
            double b = offset.y + *child->baseline;
            top = top ? std::min(*top, b) : b;
        }
    }
    return top;
}

}  // namespace

double layoutPriority(const ResolvedView& view) {
    const ResolvedView* v = &view;
    while (v) {
        if (const auto* p = v->as<node::LayoutPriority>()) return p->priority;
        if (v->children.empty() || v->is<node::Stack>() || v->is<node::Group>() || v->is<node::Label>()) return 0;
        v = &v->children.front();  // a modifier's subject, a background's content
    }
    return 0;
}

LayoutEngine::LayoutEngine(TextMeasurer& measurer) : measurer_(measurer) {}

LayoutEngine::~LayoutEngine() = default;

namespace {

LayoutNode toLayoutNode(const LayoutEngine::Placed& placed, Point origin) {
    LayoutNode node;
    node.view = placed.view;
    node.frame = {origin.x, origin.y, placed.size.width, placed.size.height};
    node.style = placed.style;
    node.text = placed.text;
    node.firstBaseline = placed.baseline;
    node.children.reserve(placed.children.size());
    for (const auto& [offset, child] : placed.children) {
        node.children.push_back(toLayoutNode(*child, {origin.x + offset.x, origin.y + offset.y}));
    }
    return node;
}

}  // namespace

LayoutNode LayoutEngine::layout(const ResolvedView& root, ProposedSize proposal, Point origin, const InheritedStyle& style) {
    return toLayoutNode(*place(root, proposal, style, std::nullopt), origin);
}

Size LayoutEngine::sizeThatFits(const ResolvedView& root, ProposedSize proposal, const InheritedStyle& style) {
    return place(root, proposal, style, std::nullopt)->size;
}

PlacedPtr LayoutEngine::place(const ResolvedView& view, ProposedSize proposal, const InheritedStyle& style,
                              std::optional<Axis> stackAxis) {
    // Exact and at-most proposals are answered alike by every view but the root, so they share results.
    auto kind = [](ProposedLength p) { return p.specified() ? 1 : 0; };
    Key key{&view, kind(proposal.width), proposal.width.value, kind(proposal.height), proposal.height.value};
    if (auto it = placed_.find(key); it != placed_.end()) return it->second;
    PlacedPtr result = compute(view, proposal, style, stackAxis);
    placed_.emplace(key, result);
    return result;
}

PlacedPtr LayoutEngine::compute(const ResolvedView& view, ProposedSize proposal, const InheritedStyle& style,
                                std::optional<Axis> stackAxis) {
    auto placed = std::make_shared<Placed>();
    placed->view = &view;
    placed->style = style;

    // A modifier that changes nothing of the geometry: the child takes the same proposal and place.
    auto passThrough = [&](const InheritedStyle& childStyle) -> PlacedPtr {
        PlacedPtr child = place(view.children.at(0), proposal, childStyle, stackAxis);
        placed->size = child->size;
        placed->baseline = child->baseline;
        placed->children.push_back({{0, 0}, child});
        return placed;
    };

    InheritedStyle childStyle = style;
    return std::visit(
        [&](const auto& payload) -> PlacedPtr {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, node::Stack>) {
                return placeStack(view, payload, proposal, style);
            } else if constexpr (std::is_same_v<T, node::Text>) {
                return placeText(view, payload, proposal, style);
            } else if constexpr (std::is_same_v<T, node::Group>) {
                // Outside a stack a group lays its children over each other, centred.
                for (const auto& child : view.children) {
                    PlacedPtr c = place(child, proposal, style, std::nullopt);
                    placed->size.width = std::max(placed->size.width, c->size.width);
                    placed->size.height = std::max(placed->size.height, c->size.height);
                    placed->children.push_back({{0, 0}, c});
                }
                for (auto& [offset, c] : placed->children) offset = aligned(Alignment::center, placed->size, c->size);
                placed->baseline = lowestBaseline(placed->children);
                return placed;
            } else if constexpr (std::is_same_v<T, node::Spacer>) {
                const double minimum = payload.minLength.value_or(defaultSpacerLength);
                auto length = [&](ProposedLength p) { return std::max(minimum, p.valueOr(minimum)); };
                if (stackAxis == Axis::horizontal) {
                    placed->size = {length(proposal.width), 0};
                } else if (stackAxis == Axis::vertical) {
                    placed->size = {0, length(proposal.height)};
                } else {
                    placed->size = {length(proposal.width), length(proposal.height)};
                }
                return placed;
            } else if constexpr (std::is_same_v<T, node::Image>) {
                placed->size = measurer_.imageSize(payload, Typography::pointSize(style.font));
                return placed;
            } else if constexpr (std::is_same_v<T, node::Shape>) {
                placed->size = {proposal.width.valueOr(defaultShapeLength), proposal.height.valueOr(defaultShapeLength)};
                return placed;
            } else if constexpr (std::is_same_v<T, node::Label>) {
                // The icon, then the title, centred on each other's vertical middle.
                PlacedPtr title = place(view.children.at(0), ProposedSize::unspecified(), style, std::nullopt);
                PlacedPtr icon = place(view.children.at(1), ProposedSize::unspecified(), style, std::nullopt);
                const double height = std::max(title->size.height, icon->size.height);
                placed->size = {icon->size.width + labelSpacing + title->size.width, height};
                placed->children.push_back({{icon->size.width + labelSpacing, (height - title->size.height) / 2}, title});
                placed->children.push_back({{0, (height - icon->size.height) / 2}, icon});
                placed->baseline = lowestBaseline(placed->children);
                return placed;
            } else if constexpr (std::is_same_v<T, node::Frame>) {
                const node::Frame& f = payload;
                ProposedSize inner = proposal;
                if (f.flexible) {
                    inner.width = flexibleProposal(proposal.width, f.minWidth, f.idealWidth, f.maxWidth);
                    inner.height = flexibleProposal(proposal.height, f.minHeight, f.idealHeight, f.maxHeight);
                } else {
                    if (f.width) inner.width = ProposedLength::exact(*f.width);
                    if (f.height) inner.height = ProposedLength::exact(*f.height);
                }
                PlacedPtr child = place(view.children.at(0), inner, style, std::nullopt);
                if (f.flexible) {
                    placed->size = {flexibleLength(proposal.width, child->size.width, f.minWidth, f.idealWidth, f.maxWidth),
                                    flexibleLength(proposal.height, child->size.height, f.minHeight, f.idealHeight, f.maxHeight)};
                } else {
                    placed->size = {f.width.value_or(child->size.width), f.height.value_or(child->size.height)};
                }
                Point at = aligned(f.alignment, placed->size, child->size);
                placed->children.push_back({at, child});
                if (child->baseline) placed->baseline = at.y + *child->baseline;
                return placed;
            } else if constexpr (std::is_same_v<T, node::Padding>) {
                const EdgeInsets& e = payload.insets;
                ProposedSize inner{inset(proposal.width, e.leading + e.trailing), inset(proposal.height, e.top + e.bottom)};
                PlacedPtr child = place(view.children.at(0), inner, style, std::nullopt);
                placed->size = {child->size.width + e.leading + e.trailing, child->size.height + e.top + e.bottom};
                placed->children.push_back({{e.leading, e.top}, child});
                if (child->baseline) placed->baseline = e.top + *child->baseline;
                return placed;
            } else if constexpr (std::is_same_v<T, node::Background>) {
                PlacedPtr content = place(view.children.at(0), proposal, style, std::nullopt);
                PlacedPtr back = place(view.children.at(1), ProposedSize::exact(content->size), style, std::nullopt);
                placed->size = content->size;
                placed->baseline = content->baseline;
                placed->children.push_back({{0, 0}, content});
                placed->children.push_back({aligned(payload.alignment, content->size, back->size), back});
                return placed;
            } else if constexpr (std::is_same_v<T, node::AlignmentGuide>) {
                PlacedPtr child = place(view.children.at(0), proposal, style, stackAxis);
                placed->size = child->size;
                placed->children.push_back({{0, 0}, child});
                placed->baseline = payload.guide == VerticalAlignment::firstTextBaseline
                                       ? std::optional<double>(payload.value(child->size))
                                       : child->baseline;
                return placed;
            } else if constexpr (std::is_same_v<T, node::ContainerBackground>) {
                // The background belongs to the widget, laid out over its whole area by the widget layout.
                PlacedPtr content = place(view.children.at(0), proposal, style, stackAxis);
                placed->size = content->size;
                placed->baseline = content->baseline;
                placed->children.push_back({{0, 0}, content});
                return placed;
            } else {
                if constexpr (std::is_same_v<T, node::FontModifier>) {
                    childStyle.font = payload.font;
                } else if constexpr (std::is_same_v<T, node::ForegroundStyle>) {
                    childStyle.foreground = payload.style;
                } else if constexpr (std::is_same_v<T, node::LineLimit>) {
                    childStyle.lineLimit = payload.limit;
                } else if constexpr (std::is_same_v<T, node::MinimumScaleFactor>) {
                    childStyle.minimumScaleFactor = std::clamp(payload.factor, 0.01, 1.0);
                } else if constexpr (std::is_same_v<T, node::PrivacySensitive>) {
                    childStyle.privacySensitive = payload.sensitive;
                } else if constexpr (std::is_same_v<T, node::WidgetAccentable>) {
                    childStyle.accentable = payload.accentable;
                }
                if (view.children.empty()) return placed;
                return passThrough(childStyle);
            }
        },
        view.payload);
}

PlacedPtr LayoutEngine::placeText(const ResolvedView& view, const node::Text& text, ProposedSize proposal,
                                  const InheritedStyle& style) {
    auto placed = std::make_shared<Placed>();
    placed->view = &view;
    placed->style = style;

    TextSetting setting{style.font, 1, std::nullopt, style.lineLimit};
    if (proposal.width.specified() && !std::isinf(proposal.width.value)) setting.width = std::max(0.0, proposal.width.value);
    TextMetrics metrics = measurer_.measure(text.string, setting);

    // Too long: shrink first, down to the minimum scale factor, and truncate only after that.
    const double minimum = style.minimumScaleFactor;
    if (metrics.truncated && minimum < 1) {
        TextSetting smallest = setting;
        smallest.scale = minimum;
        TextMetrics atSmallest = measurer_.measure(text.string, smallest);
        if (atSmallest.truncated) {
            setting = smallest;
            metrics = atSmallest;
        } else {
            double fits = minimum;
            double tooBig = 1;
            TextMetrics best = atSmallest;
            for (int step = 0; step < 10 && tooBig - fits > 0.005; ++step) {  // bisect to within half a percent
                TextSetting trial = setting;
                trial.scale = (fits + tooBig) / 2;
                TextMetrics m = measurer_.measure(text.string, trial);
                if (m.truncated) {
                    tooBig = trial.scale;
                } else {
                    fits = trial.scale;
                    best = m;
                }
            }
            setting.scale = fits;
            metrics = best;
        }
    }
    placed->size = metrics.size;
    placed->baseline = metrics.firstBaseline;
    placed->text = setting;
    return placed;
}

PlacedPtr LayoutEngine::placeStack(const ResolvedView& view, const node::Stack& stack, ProposedSize proposal,
                                   const InheritedStyle& style) {
    auto placed = std::make_shared<Placed>();
    placed->view = &view;
    placed->style = style;

    std::vector<const ResolvedView*> items;
    for (const auto& child : view.children) flattenInto(child, items);
    if (items.empty()) return placed;

    const Axis axis = stack.axis;
    const ProposedLength mainProposal = proposal.along(axis);
    const ProposedLength crossProposal = proposal.along(axis == Axis::horizontal ? Axis::vertical : Axis::horizontal);
    const double spacing = stack.spacing.value_or(defaultSpacing);
    const double totalSpacing = spacing * static_cast<double>(items.size() - 1);

    auto proposalAlong = [&](ProposedLength main) {
        return axis == Axis::horizontal ? ProposedSize{main, crossProposal} : ProposedSize{crossProposal, main};
    };
    auto mainLength = [&](const PlacedPtr& p) { return axis == Axis::horizontal ? p->size.width : p->size.height; };
    auto crossLength = [&](const PlacedPtr& p) { return axis == Axis::horizontal ? p->size.height : p->size.width; };
    auto placeItem = [&](std::size_t i, ProposedLength main) { return place(*items[i], proposalAlong(main), style, axis); };

    // Step 1: the main-axis length of each child.
    std::vector<PlacedPtr> children(items.size());
    if (!mainProposal.specified() || std::isinf(mainProposal.value)) {
        for (std::size_t i = 0; i < items.size(); ++i) children[i] = placeItem(i, mainProposal);
    } else {
        std::vector<StackChild> flex(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            flex[i].minLength = mainLength(placeItem(i, ProposedLength::atMost(0)));
            flex[i].maxLength = mainLength(placeItem(i, ProposedLength::atMost(infinity)));
            flex[i].priority = layoutPriority(*items[i]);
            flex[i].isSpacer = items[i]->is<node::Spacer>();
        }
        const auto shares = distributeStackLength(flex, mainProposal.value - totalSpacing, [&](std::size_t i, double p) {
            return mainLength(placeItem(i, ProposedLength::atMost(p)));
        });
        for (std::size_t i = 0; i < items.size(); ++i) children[i] = placeItem(i, ProposedLength::atMost(shares[i].proposal));
    }

    // Step 2: cross-axis positions by the stack's alignment.
    std::vector<double> crossOffsets(items.size());
    double crossSize = 0;
    if (axis == Axis::vertical) {
        for (const auto& c : children) crossSize = std::max(crossSize, crossLength(c));
        for (std::size_t i = 0; i < children.size(); ++i) crossOffsets[i] = offsetFor(stack.horizontal, crossSize, crossLength(children[i]));
    } else {
        double above = 0;
        double below = 0;
        std::vector<double> guides(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            const double h = children[i]->size.height;
            switch (stack.vertical) {
                case VerticalAlignment::top: guides[i] = 0; break;
                case VerticalAlignment::center: guides[i] = h / 2; break;
                case VerticalAlignment::bottom: guides[i] = h; break;
                case VerticalAlignment::firstTextBaseline: guides[i] = children[i]->baseline.value_or(h); break;
            }
            above = std::max(above, guides[i]);
            below = std::max(below, h - guides[i]);
        }
        crossSize = above + below;
        for (std::size_t i = 0; i < children.size(); ++i) crossOffsets[i] = above - guides[i];
    }

    // Step 3: main-axis positions, one after another with the spacing between.
    double position = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Point at = axis == Axis::horizontal ? Point{position, crossOffsets[i]} : Point{crossOffsets[i], position};
        placed->children.push_back({at, children[i]});
        position += mainLength(children[i]) + (i + 1 < children.size() ? spacing : 0);
    }
    placed->size = axis == Axis::horizontal ? Size{position, crossSize} : Size{crossSize, position};
    placed->baseline = lowestBaseline(placed->children);
    return placed;
}

}  // namespace toolkit
