#include "Landing.hpp"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace widgethost::desktop {
namespace {

// Wide enough that no sum of a few points given as int overflows.
using Points = std::int64_t;

// One axis of a box: where it starts and how long it is.
struct Span {
    Points start, length;
};

// The multiple of the grid at or before at, for negative ones too.
Points gridAtOrBefore(Points at) {
    Points cells = at / landingGrid;
    if (at % landingGrid != 0 && at < 0) --cells;
    return cells * landingGrid;
}

// The nearest multiple of the grid, a half up.
Points roundedToGrid(Points at) { return gridAtOrBefore(at + landingGrid / 2); }

// Landing on one axis, for the box moved: its length, the room it has on the output (its start from 0 to
// limit) and the starts that put one of its edges on a snap line.
class Axis {
public:
    Axis(Points outputLength, Points length, const std::vector<Span>& others) : limit_(std::max<Points>(0, outputLength - length)) {
        snaps_ = {arrangementGap, outputLength - arrangementGap - length};
        for (const Span& other : others) {
            const Points end = other.start + other.length;
            snaps_.insert(snaps_.end(), {other.start, end - length, end + arrangementGap, other.start - arrangementGap - length});
        }
        std::sort(snaps_.begin(), snaps_.end());
        snaps_.erase(std::unique(snaps_.begin(), snaps_.end()), snaps_.end());
    }

    Points limit() const { return limit_; }

    // Where the box let go with its start at wanted lands on this axis, the other widgets left aside.
    Points land(Points wanted) const {
        std::optional<Points> snapped;
        const auto after = std::lower_bound(snaps_.begin(), snaps_.end(), wanted);
        // The snap before wanted first, so that of two equally near the smaller wins.
        if (after != snaps_.begin() && wanted - *(after - 1) <= snapDistance) snapped = *(after - 1);
        if (after != snaps_.end() && *after - wanted <= snapDistance && (!snapped || *after - wanted < wanted - *snapped)) snapped = *after;
        const Points at = snapped ? *snapped : roundedToGrid(wanted);
        return std::clamp<Points>(at, 0, limit_);
    }

    // The start nearest to wanted from low to high (both inside 0..limit) that the box keeps when let go
    // there (a snap line's, a grid point's with no snap line near it, or an edge's); of two equally near,
    // the smaller. Nothing when there is none.
    std::optional<Points> nearestKept(Points low, Points high, Points wanted) const {
        std::optional<Points> best;
        const auto distance = [&](Points at) { return at < wanted ? wanted - at : at - wanted; };
        const auto consider = [&](Points at) {
            if (at < low || at > high || land(at) != at) return false;
            if (!best || distance(at) < distance(*best) || (distance(at) == distance(*best) && at < *best)) best = at;
            return true;
        };
        const Points target = std::clamp(wanted, low, high);
        const auto after = std::lower_bound(snaps_.begin(), snaps_.end(), target);
        if (after != snaps_.end()) consider(*after);
        if (after != snaps_.begin()) consider(*(after - 1));
        consider(0);
        consider(limit_);
        // Grid points outwards from the target, each way up to the first one kept: those not kept lie
        // within snapDistance of a snap line, so there are only a few of them to pass.
        const Points below = gridAtOrBefore(target);
        for (Points at = below == target ? below : below + landingGrid; at <= high && (!best || distance(at) <= distance(*best)); at += landingGrid)
            if (consider(at)) break;
        for (Points at = below == target ? below - landingGrid : below; at >= low && (!best || distance(at) <= distance(*best)); at -= landingGrid)
            if (consider(at)) break;
        return best;
    }

private:
    Points limit_;
    std::vector<Points> snaps_;  // sorted, each once
};

}  // namespace

std::optional<ArrangedPoint> landing(int outputWidth, int outputHeight, const std::vector<LandingBox>& others, ArrangedPoint wanted,
                                     ArrangedSize size) {
    const Points width = std::max(0, size.width), height = std::max(0, size.height);
    std::vector<Span> across, down;
    for (const LandingBox& other : others) {
        across.push_back(Span{other.x, std::max(0, other.width)});
        down.push_back(Span{other.y, std::max(0, other.height)});
    }
    const Axis horizontal(std::max(0, outputWidth), width, across), vertical(std::max(0, outputHeight), height, down);
    // A spot is free when it keeps the gap the arrangement keeps between widgets: closer to another, the
    // arrangement would move that one aside. The lines above are the others' own edges; the spans below
    // are the others with the gap around them.
    for (Span& other : across) other = Span{other.start - arrangementGap, other.length + 2 * arrangementGap};
    for (Span& other : down) other = Span{other.start - arrangementGap, other.length + 2 * arrangementGap};
    // Whether the box with its top-left corner at x, y comes closer than the gap to other i.
    const auto overlapsAcross = [&](Points x, std::size_t i) { return x < across[i].start + across[i].length && across[i].start < x + width; };
    const auto overlapsDown = [&](Points y, std::size_t i) { return y < down[i].start + down[i].length && down[i].start < y + height; };
    const auto isFree = [&](Points x, Points y) {
        for (std::size_t i = 0; i < others.size(); ++i)
            if (overlapsAcross(x, i) && overlapsDown(y, i)) return false;
        return true;
    };

    const Points x = horizontal.land(wanted.x), y = vertical.land(wanted.y);
    if (isFree(x, y)) return ArrangedPoint{static_cast<int>(x), static_cast<int>(y)};

    // The nearest free spot. Along the output's width, the others a box overlaps change only where one of
    // them begins or ends: between two such places (a column), the rows free are the same, and so is the
    // row nearest to wanted; the spot nearest in the column is there, at the start nearest to wanted.
    std::vector<Points> columns{0, horizontal.limit() + 1};
    for (const Span& other : across)
        for (const Points at : {other.start - width + 1, other.start + other.length})
            if (at > 0 && at <= horizontal.limit()) columns.push_back(at);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

    struct Found {
        double distance;  // squared, in points
        Points y, x;
    };
    std::optional<Found> best;
    const auto squared = [](Points from, Points to) { return static_cast<double>(to - from) * static_cast<double>(to - from); };
    struct Blocked {
        Points low, high;  // the box's tops from low to high, both left out, overlap the other
    };
    std::vector<Blocked> blocked;
    for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
        const auto nearestX = horizontal.nearestKept(columns[c], columns[c + 1] - 1, wanted.x);
        if (!nearestX || (best && squared(wanted.x, *nearestX) > best->distance)) continue;
        blocked.clear();
        for (std::size_t i = 0; i < others.size(); ++i)
            if (overlapsAcross(columns[c], i)) blocked.push_back(Blocked{down[i].start - height, down[i].start + down[i].length});
        std::sort(blocked.begin(), blocked.end(), [](const Blocked& a, const Blocked& b) { return a.low < b.low; });
        const auto consider = [&](Points low, Points high) {
            if (low > high) return;
            const auto nearestY = vertical.nearestKept(low, high, wanted.y);
            if (!nearestY) return;
            const Found found{squared(wanted.x, *nearestX) + squared(wanted.y, *nearestY), *nearestY, *nearestX};
            if (!best || std::tie(found.distance, found.y, found.x) < std::tie(best->distance, best->y, best->x)) best = found;
        };
        // The rows free in this column: between the blocked stretches, sorted by where they begin.
        Points top = 0;
        for (const Blocked& stretch : blocked) {
            if (top > vertical.limit()) break;
            if (stretch.low >= top) consider(top, std::min(stretch.low, vertical.limit()));
            top = std::max(top, stretch.high);
        }
        if (top <= vertical.limit()) consider(top, vertical.limit());
    }
    if (!best) return std::nullopt;
    return ArrangedPoint{static_cast<int>(best->x), static_cast<int>(best->y)};
}

ArrangedPoint offsetFor(Anchor anchor, ArrangedPoint topLeft, ArrangedSize size, int areaWidth, int areaHeight) {
    // anchoredAt() read backwards: the same halves, so that the centre's rounding is undone exactly.
    const int across = column(anchor), down = line(anchor);
    return ArrangedPoint{across == 0 ? topLeft.x : across == 1 ? topLeft.x - (areaWidth - size.width) / 2 : areaWidth - size.width - topLeft.x,
                         down == 0 ? topLeft.y : down == 1 ? topLeft.y - (areaHeight - size.height) / 2 : areaHeight - size.height - topLeft.y};
}

}  // namespace widgethost::desktop
