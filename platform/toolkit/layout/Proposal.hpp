#pragma once

#include <cmath>

#include "toolkit/view/Geometry.hpp"

namespace toolkit {

// What a parent proposes along one axis: an exact length (the child is to take it), a length at most
// (the child takes what it needs up to it, and a flexible child all of it), or nothing (the child
// takes its ideal length). Flexibility is probed with atMost(0) and atMost(infinity).
struct ProposedLength {
    enum class Kind { exact, atMost, unspecified };
    Kind kind = Kind::unspecified;
    double value = 0;

    static constexpr ProposedLength exact(double length) { return {Kind::exact, length}; }
    static constexpr ProposedLength atMost(double length) { return {Kind::atMost, length}; }
    static constexpr ProposedLength unspecified() { return {}; }

    constexpr bool specified() const { return kind != Kind::unspecified; }
    constexpr double valueOr(double fallback) const { return specified() ? value : fallback; }
    bool unbounded() const { return specified() && std::isinf(value); }

    friend bool operator==(const ProposedLength&, const ProposedLength&) = default;
};

struct ProposedSize {
    ProposedLength width;
    ProposedLength height;

    static constexpr ProposedSize exact(Size s) { return {ProposedLength::exact(s.width), ProposedLength::exact(s.height)}; }
    static constexpr ProposedSize atMost(Size s) { return {ProposedLength::atMost(s.width), ProposedLength::atMost(s.height)}; }
    static constexpr ProposedSize unspecified() { return {}; }

    constexpr ProposedLength along(Axis axis) const { return axis == Axis::horizontal ? width : height; }

    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

}  // namespace toolkit
