#include <gtest/gtest.h>

#include <vector>

#include "toolkit/view/Geometry.hpp"
#include "toolkit/layout/StackDistribution.hpp"

using namespace toolkit;

TEST(StackDistribution, SharesTheLengthByPriorityThenFlexibility) {
    struct Case {
        const char* what;
        std::vector<StackChild> children;
        double available;
        std::vector<double> lengths;
    };
    const std::vector<Case> cases = {
        {"equally flexible children share equally", {{0, infinity, 0}, {0, infinity, 0}, {0, infinity, 0}}, 300, {100, 100, 100}},
        {"a fixed child keeps its length, the flexible one takes the rest", {{50, 50, 0}, {0, infinity, 0}}, 300, {50, 250}},
        {"a spacer takes the free length, at least its minimum", {{20, 20, 0}, {4, infinity, 0, true}, {30, 30, 0}}, 100, {20, 50, 30}},
        {"a spacer keeps its minimum when nothing is free", {{60, 60, 0}, {4, infinity, 0, true}, {60, 60, 0}}, 100, {60, 4, 60}},
        {"a text beside a spacer is served before it", {{0, 200, 0}, {4, infinity, 0, true}}, 100, {96, 4}},
        {"spacers share what is left equally", {{10, 10, 0}, {0, infinity, 0, true}, {0, infinity, 0, true}}, 100, {10, 45, 45}},
        {"less flexible children go first", {{0, infinity, 0}, {0, 40, 0}}, 100, {60, 40}},
        {"a higher priority is served first, lower groups keep their minimums", {{10, infinity, 0}, {0, 200, 1}, {4, infinity, 0}}, 100, {10, 86, 4}},
        {"a higher priority child keeps its natural length", {{0, 500, 0}, {0, 30, 1}}, 100, {70, 30}},
        {"nothing available proposes zero", {{0, infinity, 0}, {0, infinity, 0}}, -20, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto shares = distributeStackLength(c.children, c.available);
        ASSERT_EQ(shares.size(), c.lengths.size()) << c.what;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            EXPECT_DOUBLE_EQ(shares[i].length, c.lengths[i]) << c.what << ", child " << i;
            EXPECT_GE(shares[i].proposal, 0) << c.what;
        }
    }
}

TEST(StackDistribution, TheChooserDecidesAndLeftoverPassesOn) {
    // The first child is proposed 50 but takes only 20 (a short text): the second gets the rest.
    const auto shares = distributeStackLength({{0, 100, 0}, {0, infinity, 0}}, 100, [](std::size_t i, double p) {
        return i == 0 ? std::min(p, 20.0) : p;
    });
    EXPECT_DOUBLE_EQ(shares[0].proposal, 50);
    EXPECT_DOUBLE_EQ(shares[0].length, 20);
    EXPECT_DOUBLE_EQ(shares[1].proposal, 80);
}

// The sharing visits each child a fixed number of times after ordering them, however the priorities
// fall: a stack whose children all differ in priority costs no more per child than one where they agree.
TEST(StackDistribution, VisitsEachChildAFixedNumberOfTimesAtScale) {
    struct Case {
        const char* what;
        std::size_t count;
        double (*priority)(std::size_t index);
    };
    const std::vector<Case> cases = {
        {"equal priorities", 16000, [](std::size_t) { return 0.0; }},
        {"every child its own priority", 16000, [](std::size_t i) { return static_cast<double>(i); }},
        {"priorities falling", 16000, [](std::size_t i) { return -static_cast<double>(i); }},
        {"two priorities taking turns", 16000, [](std::size_t i) { return static_cast<double>(i % 2); }},
        {"every child its own priority, fewer children", 1000, [](std::size_t i) { return static_cast<double>(i); }},
    };
    // Summing the minimums, finding the groups, finding the spacers and sharing: four visits a child.
    constexpr std::size_t visitsPerChild = 4;
    for (const auto& c : cases) {
        std::vector<StackChild> children(c.count);
        for (std::size_t i = 0; i < c.count; ++i) children[i] = {1, 3, c.priority(i), i % 7 == 3};
        std::size_t visits = 0;
        const auto shares = distributeStackLength(children, 2.0 * static_cast<double>(c.count), {}, &visits);
        ASSERT_EQ(shares.size(), c.count) << c.what;
        EXPECT_LE(visits, visitsPerChild * c.count) << c.what;
        // Room for twice every minimum: every child gets at least its minimum and at most its maximum.
        for (const auto& share : shares) {
            EXPECT_GE(share.length, 1) << c.what;
            EXPECT_LE(share.length, 3) << c.what;
        }
    }
}
