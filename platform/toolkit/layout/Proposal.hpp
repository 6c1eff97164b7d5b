#pragma once

#include <cmath>

#include "toolkit/view/Geometry.hpp"

namespace toolkit {

// What a parent proposes along one axis: a length, or nothing (the child takes its ideal length). Every
// view answers a length the same way, whatever the parent means by it: it chooses its own length for
// it (a fixed one keeps its size, a text what it needs up to the length, a flexible view all of it),
// and the parent places what was chosen. There is no separate "exact" kind: a parent that needs an
// exact size proposes it and places the child in it. Flexibility is probed with of(0) and of(infinity).
struct ProposedLength {
    enum class Kind { length, unspecified };
    Kind kind = Kind::unspecified;
    double value = 0;

    static constexpr ProposedLength of(double length) { return {Kind::length, length}; }
    static constexpr ProposedLength unspecified() { return {}; }

    constexpr bool specified() const { return kind != Kind::unspecified; }
    constexpr double valueOr(double fallback) const { return specified() ? value : fallback; }
    bool unbounded() const { return specified() && std::isinf(value); }

    friend bool operator==(const ProposedLength&, const ProposedLength&) = default;
};

struct ProposedSize {
    ProposedLength width;
    ProposedLength height;

    static constexpr ProposedSize of(Size s) { return {ProposedLength::of(s.width), ProposedLength::of(s.height)}; }
    static constexpr ProposedSize unspecified() { return {}; }

    constexpr ProposedLength along(Axis axis) const { return axis == Axis::horizontal ? width : height; }

    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

}  // namespace toolkit
