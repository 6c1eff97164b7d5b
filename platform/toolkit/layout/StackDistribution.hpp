#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace toolkit {

// One child of a stack, as the sharing of the main axis sees it (input).
struct StackChild {
    double minLength = 0;  // its length when proposed 0
    double maxLength = 0;  // its length when proposed infinity
    double priority = 0;   // its layout priority
    bool isSpacer = false; // spacers take what their group's other children leave
};

// What the sharing gives one child (output).
struct StackShare {
    double proposal = 0;  // the length proposed to it
    double length = 0;    // the length it chose
};

// How a child chooses a length for a proposal. The default: clamp the proposal to [min, max].
using StackChooser = std::function<double(std::size_t index, double proposal)>;

// Shares `available` (the stack's length less its spacing) among `children`: groups by layout priority,
// highest first; each group gets what remains less the minimums of the lower groups; inside a group the
// least flexible child (max - min) goes first and is proposed the group's remaining length divided by
// the children left, less the minimums of the group's spacers, which share what is left after them.
// Proposals are never below 0. Pure: no view tree, no measuring but `choose`.
// The work is the ordering plus a fixed number of visits per child, whatever the priorities; `visits`,
// when given, receives the number of child visits after the ordering (for checks of that bound).
std::vector<StackShare> distributeStackLength(const std::vector<StackChild>& children, double available,
                                              const StackChooser& choose = {}, std::size_t* visits = nullptr);

}  // namespace toolkit
