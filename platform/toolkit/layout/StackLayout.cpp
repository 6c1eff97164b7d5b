/*
 * Lays out a stack in three passes over one flattened list of children: main-axis lengths, then
 * cross-axis offsets, then positions. Each pass reads by index what the pass before it filled, so
 * the items, shares, placements and offsets must all keep the same order. A child is measured by
 * placing it through the engine, and a trial placement is used for its length alone and then
 * dropped.
 */
#include <cmath>

#include "toolkit/layout/Placement.hpp"
#include "toolkit/layout/StackDistribution.hpp"

namespace toolkit {

namespace {

constexpr double defaultSpacing = 8;  // between stack children when the stack names none

// Dissolves groups at any depth, so a group's children take part in the stack one by one, each
// with its own spacing and priority, and an empty group adds nothing. The pointers lead into the
// view tree, which must outlive the list.
void flattenInto(const ResolvedView& view, std::vector<const ResolvedView*>& items) {
    if (view.is<node::Group>()) {
        for (const auto& child : view.children) flattenInto(child, items);
    } else {
        items.push_back(&view);
    }
}

}  // namespace

// Stacks share their main-axis length with distributeStackLength, align their children across it and
// place them one after another with the spacing between.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Stack& stack, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    const ProposedSize& proposal = request.proposal;
    const InheritedStyle& style = request.style;

    std::vector<const ResolvedView*> items;
    for (const auto& child : view.children) flattenInto(child, items);
    // Besides giving an empty stack no children, this keeps the unsigned `items.size() - 1` below
    // from wrapping around.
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
    // Without a finite length there is nothing to share: each child gets the proposal unchanged,
    // and the stack becomes as long as its children and spacing add up to.
    if (!mainProposal.specified() || std::isinf(mainProposal.value)) {
        for (std::size_t i = 0; i < items.size(); ++i) children[i] = placeItem(i, mainProposal);
    } else {
        std::vector<StackChild> flex(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Both probes use the stack's cross proposal, so the range found holds for that
            // proposal only.
            flex[i].minLength = mainLength(placeItem(i, ProposedLength::of(0)));
            flex[i].maxLength = mainLength(placeItem(i, ProposedLength::of(infinity)));
            flex[i].priority = layoutPriority(*items[i]);
            flex[i].isSpacer = items[i]->is<node::Spacer>();
        }
        // The length handed over can be negative: three children with spacing 8 in a stack
        // proposed 10 leave 10 - 16 = -6.
        const auto shares = distributeStackLength(flex, mainProposal.value - totalSpacing, [&](std::size_t i, double p) {
            return mainLength(placeItem(i, ProposedLength::of(p)));
        });
        // Only the proposal is taken from a share; the length used from here on is that of this
        // final placement.
        for (std::size_t i = 0; i < items.size(); ++i) children[i] = placeItem(i, ProposedLength::of(shares[i].proposal));
    }

    // Step 2: cross-axis positions by the stack's alignment.
    std::vector<double> crossOffsets(items.size());
    double crossSize = 0;
    if (axis == Axis::vertical) {
        for (const auto& c : children) crossSize = std::max(crossSize, crossLength(c));
        for (std::size_t i = 0; i < children.size(); ++i) crossOffsets[i] = layout::offsetFor(stack.horizontal, crossSize, crossLength(children[i]));
    } else {
        // A guide is the distance from a child's top to the line all children share. The largest
        // guide and the largest rest below it make up the cross size, which can exceed the tallest
        // child. Heights 20 and 30 with baselines 15 and 10 give above 15, below 20, a cross size
        // of 35 and offsets 0 and 5.
        double above = 0;
        double below = 0;
        std::vector<double> guides(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            const double h = children[i]->size.height;
            switch (stack.vertical) {
                case VerticalAlignment::top: guides[i] = 0; break;
                case VerticalAlignment::center: guides[i] = h / 2; break;
                case VerticalAlignment::bottom: guides[i] = h; break;
                // A child without a baseline stands on the line with its bottom edge.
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
        // No spacing follows the last child, so the position ends as the stack's own length:
        // lengths 20 and 30 with spacing 8 start at 0 and 28 and end at 58.
        position += mainLength(children[i]) + (i + 1 < children.size() ? spacing : 0);
    }
    placed->size = axis == Axis::horizontal ? Size{position, crossSize} : Size{crossSize, position};
    // Reads the placed children, so it has to come after the loop that adds them.
    placed->baseline = layout::topBaseline(placed->children);
    return placed;
}

}  // namespace toolkit
