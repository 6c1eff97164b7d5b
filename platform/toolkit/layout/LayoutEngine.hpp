#pragma once

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "toolkit/layout/LayoutNode.hpp"
#include "toolkit/layout/Proposal.hpp"
#include "toolkit/view/ResolvedView.hpp"
#include "toolkit/layout/TextMeasurer.hpp"

namespace toolkit {

// Lays out a resolved tree: a parent proposes a size, the child chooses its own, the parent places it.
// Measuring and placing are one function; its results are remembered per node and request (the
// proposal, the inherited style and the stack axis: everything the result depends on), so a stack's
// probes (at 0, at infinity, at its share) cost each subtree once per distinct request.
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
    // What a node is asked: the proposal, the style it inherits, and the axis of the stack it lies in
    // (a spacer is flexible along that axis only).
    struct Request {
        ProposedSize proposal;
        InheritedStyle style;
        std::optional<Axis> stackAxis;
    };

    PlacedPtr place(const ResolvedView& view, ProposedSize proposal, const InheritedStyle& style, std::optional<Axis> stackAxis);
    PlacedPtr compute(const ResolvedView& view, const Request& request);

    // One function per element kind, each in a file named after the kind (GroupLayout.cpp,
    // StackLayout.cpp, TextLayout.cpp...).
    PlacedPtr placeElement(const ResolvedView& view, const node::Group& group, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Stack& stack, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Spacer& spacer, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Text& text, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Image& image, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Shape& shape, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Label& label, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Frame& frame, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Padding& padding, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::Background& background, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::AlignmentGuide& guide, const Request& request);
    PlacedPtr placeElement(const ResolvedView& view, const node::ContainerBackground& container, const Request& request);
    // Every other modifier: the style it sets (if any, StyleModifiers.cpp) passes down, the geometry is
    // the subject's.
    template <class Modifier>
    PlacedPtr placeElement(const ResolvedView& view, const Modifier& modifier, const Request& request);
    PlacedPtr passThrough(const ResolvedView& view, const Request& request, const InheritedStyle& childStyle);

    TextMeasurer& measurer_;
    // Results by node and proposal; the few requests that share both differ in style or stack axis.
    using Key = std::tuple<const ResolvedView*, int, double, int, double>;
    struct Remembered {
        InheritedStyle style;
        std::optional<Axis> stackAxis;
        PlacedPtr placed;
    };
    std::map<Key, std::vector<Remembered>> placed_;
};

// The layout priority a stack sees on a child (through the modifiers wrapping it).
double layoutPriority(const ResolvedView& view);

}  // namespace toolkit
