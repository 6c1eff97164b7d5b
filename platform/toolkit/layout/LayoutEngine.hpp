#pragma once

#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "toolkit/layout/LayoutNode.hpp"
#include "toolkit/layout/Proposal.hpp"
#include "toolkit/view/ResolvedView.hpp"
#include "toolkit/layout/TextMeasurer.hpp"

namespace toolkit {

// Lays out a resolved tree: a parent proposes a size, the child chooses its own, the parent places it.
// Measuring and placing are one function; its results are remembered per node and proposal, so a
// stack's probes (at 0, at infinity, at its share) cost each subtree once per distinct proposal.
// One engine serves one tree (the results refer to its nodes); make a new one for another tree.
class LayoutEngine {
public:
    explicit LayoutEngine(TextMeasurer& measurer);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Lays out `root` for `proposal` with its top-left corner at `origin`.
    LayoutNode layout(const ResolvedView& root, ProposedSize proposal, Point origin, const InheritedStyle& style = {});
    Size sizeThatFits(const ResolvedView& root, ProposedSize proposal, const InheritedStyle& style = {});

    struct Placed;
    using PlacedPtr = std::shared_ptr<const Placed>;

private:
    PlacedPtr place(const ResolvedView& view, ProposedSize proposal, const InheritedStyle& style, std::optional<Axis> stackAxis);
    PlacedPtr compute(const ResolvedView& view, ProposedSize proposal, const InheritedStyle& style, std::optional<Axis> stackAxis);
    PlacedPtr placeStack(const ResolvedView& view, const node::Stack& stack, ProposedSize proposal, const InheritedStyle& style);
    PlacedPtr placeText(const ResolvedView& view, const node::Text& text, ProposedSize proposal, const InheritedStyle& style);

    TextMeasurer& measurer_;
    using Key = std::tuple<const ResolvedView*, int, double, int, double>;
    std::map<Key, PlacedPtr> placed_;
};

// The layout priority a stack sees on a child (through the modifiers wrapping it).
double layoutPriority(const ResolvedView& view);

}  // namespace toolkit
