#include "toolkit/layout/StackDistribution.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace toolkit {

std::vector<StackShare> distributeStackLength(const std::vector<StackChild>& children, double available,
                                              const StackChooser& choose, std::size_t* visits) {
    const std::size_t count = children.size();
    std::vector<StackShare> shares(count);
    auto chosen = [&](std::size_t i, double proposal) {
        if (choose) return choose(i, proposal);
        return std::clamp(proposal, children[i].minLength, std::max(children[i].minLength, children[i].maxLength));
    };
    auto flexibility = [&](std::size_t i) {
        const double f = children[i].maxLength - children[i].minLength;
        return std::isnan(f) ? 0.0 : f;
    };

    // Order: highest priority first, then least flexible first; ties keep the children's order.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (children[a].priority != children[b].priority) return children[a].priority > children[b].priority;
        if (children[a].isSpacer != children[b].isSpacer) return children[b].isSpacer;
        return flexibility(a) < flexibility(b);
    });

    // minimumsFrom[k]: the minimums of the children from order[k] on, summed once from the end, so a
    // group finds its lower groups' minimums at once however many priority groups there are.
    std::size_t visited = 0;
    std::vector<double> minimumsFrom(count + 1, 0.0);
    for (std::size_t k = count; k-- > 0;) {
        minimumsFrom[k] = minimumsFrom[k + 1] + children[order[k]].minLength;
        ++visited;
    }

    double remaining = available;
    std::size_t groupStart = 0;
    while (groupStart < count) {
        // Pass 1: find the group of equal priority.
        const double priority = children[order[groupStart]].priority;
        std::size_t groupEnd = groupStart;
        while (groupEnd < count && children[order[groupEnd]].priority == priority) {
            ++groupEnd;
            ++visited;
        }

        // Pass 2: the lower groups keep their minimums.
        double groupRemaining = remaining - minimumsFrom[groupEnd];

        // Pass 3: each child in turn gets the group's remaining length divided by the children left;
        // the spacers (ordered last) keep their minimums until the others are served.
        std::size_t spacersStart = groupStart;
        while (spacersStart < groupEnd && !children[order[spacersStart]].isSpacer) ++spacersStart;
        double spacerMinimums = 0;
        for (std::size_t k = spacersStart; k < groupEnd; ++k) spacerMinimums += children[order[k]].minLength;
        visited += groupEnd - groupStart;
        for (std::size_t k = groupStart; k < groupEnd; ++k) {
            ++visited;
            const std::size_t i = order[k];
            const bool spacer = k >= spacersStart;
            const double left = static_cast<double>((spacer ? groupEnd : spacersStart) - k);
            if (k == spacersStart) spacerMinimums = 0;
            shares[i].proposal = std::max(0.0, (groupRemaining - spacerMinimums) / left);
            shares[i].length = chosen(i, shares[i].proposal);
            groupRemaining -= shares[i].length;
            remaining -= shares[i].length;
        }
        groupStart = groupEnd;
    }
    if (visits) *visits = visited;
    return shares;
}

}  // namespace toolkit
