#include "Arrangement.hpp"

#include <algorithm>

namespace widgethost::desktop {
namespace {

struct Box {
    std::optional<std::size_t> output;
    int x, y, width, height;
};

// Whether two boxes on one output come closer than gap.
bool closer(const Box& a, const Box& b, int gap) {
    return a.output == b.output && desktop::closer({a.x, a.y}, {a.width, a.height}, {b.x, b.y}, {b.width, b.height}, gap);
}

// The box moved inside its output, as far as it fits.
void keepInside(Box& box, const std::vector<ArrangedOutput>& outputs) {
    if (!box.output) return;
    const auto& output = outputs[*box.output];
    box.x = std::max(0, std::min(box.x, output.width - box.width));
    box.y = std::max(0, std::min(box.y, output.height - box.height));
}

}  // namespace

bool closer(ArrangedPoint a, ArrangedSize aSize, ArrangedPoint b, ArrangedSize bSize, int gap) {
    return a.x < b.x + bSize.width + gap && b.x < a.x + aSize.width + gap && a.y < b.y + bSize.height + gap && b.y < a.y + aSize.height + gap;
}

Arrangement arrange(const std::vector<ArrangedOutput>& outputs, const std::vector<ArrangedWidget>& widgets,
                    std::optional<ArrangedSize> strip) {
    Arrangement arrangement;
    const std::optional<std::size_t> first = outputs.empty() ? std::nullopt : std::optional<std::size_t>(0);
    // The output a place names, by its connector or else its monitor's description; nothing when it is away.
    const auto outputFound = [&](const std::string& name, const std::string& description) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].name == name) return i;
        // The monitor on another connector: only one that cannot be taken for another.
        const auto described = [&](const ArrangedOutput& output) { return output.description == description; };
        if (!description.empty() && std::count_if(outputs.begin(), outputs.end(), described) == 1)
            return static_cast<std::size_t>(std::find_if(outputs.begin(), outputs.end(), described) - outputs.begin());
        return std::nullopt;
    };
    const auto outputNamed = [&](const std::string& name, const std::string& description) -> std::optional<std::size_t> {
        if (name.empty() || outputs.empty()) return first;
        if (const auto found = outputFound(name, description)) return found;
        if (std::find(arrangement.unknownOutputs.begin(), arrangement.unknownOutputs.end(), name) == arrangement.unknownOutputs.end())
            arrangement.unknownOutputs.push_back(name);
        return first;
    };

    // The groups of widgets sharing a whole place, in the order they first come.
    struct Group {
        std::optional<std::size_t> output;
        bool away;  // of widgets shown there while their own output is away: they share no row with those at home
        Anchor anchor;
        int x, y;
        std::vector<std::size_t> members;
    };
    std::vector<Group> groups;
    std::vector<bool> displaced(widgets.size(), false);  // shown on the first output while its own is away
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const auto output = outputNamed(widgets[i].output, widgets[i].outputDescription);
        displaced[i] = !widgets[i].output.empty() && !outputs.empty() && !outputFound(widgets[i].output, widgets[i].outputDescription);
        const ArrangedWidget& widget = widgets[i];
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.output == output && g.away == displaced[i] && g.anchor == widget.anchor && g.x == widget.x && g.y == widget.y;
        });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{output, displaced[i], widget.anchor, widget.x, widget.y, {}});
        group->members.push_back(i);
    }

    std::vector<Box> boxes(widgets.size());
    for (const auto& group : groups) {
        const int areaWidth = group.output ? outputs[*group.output].width : 0;
        const int areaHeight = group.output ? outputs[*group.output].height : 0;
        struct Row {
            int width = 0;
            int height = 0;
            std::vector<std::size_t> members;
        };
        // A row is as wide as the output between the group's offset from its edge and the same on the other side.
        const int rowLimit = areaWidth - 2 * (column(group.anchor) == 1 ? arrangementGap : group.x);
        std::vector<Row> rows(1);
        for (const std::size_t i : group.members) {
            if (areaWidth > 0 && !rows.back().members.empty() && rows.back().width + arrangementGap + widgets[i].width > rowLimit)
                rows.emplace_back();
            Row& row = rows.back();
            row.width += (row.members.empty() ? 0 : arrangementGap) + widgets[i].width;
            row.height = std::max(row.height, widgets[i].height);
            row.members.push_back(i);
        }
        int total = -arrangementGap;
        for (const auto& row : rows) total += row.height + arrangementGap;
        int y = anchoredAt(group.anchor, group.x, group.y, ArrangedSize{0, total}, areaWidth, areaHeight).y;
        for (const auto& row : rows) {
            int x = anchoredAt(group.anchor, group.x, group.y, ArrangedSize{row.width, total}, areaWidth, areaHeight).x;
            for (const std::size_t i : row.members) {
                // Bottom-anchored widgets sit on the row's bottom line, the others on its top line.
                const bool bottom = line(group.anchor) == 2;
                boxes[i] = Box{group.output, x, bottom ? y + row.height - widgets[i].height : y, widgets[i].width, widgets[i].height};
                x += widgets[i].width + arrangementGap;
            }
            y += row.height + arrangementGap;
        }
    }

    // Each box in turn moves off what is settled before it: away from its anchor's edge (the strip, from the
    // top-right corner, down), as often as there are boxes to move off; then inside its output.
    struct Settled {
        std::vector<Box> widgets;
        std::optional<Box> strip;
    };
    const auto settleAll = [&](bool stripFirst) {
        std::vector<Box> settled;
        const auto settle = [&](Box box, bool bottom) {
            for (std::size_t tries = 0; tries <= settled.size(); ++tries) {
                const auto crowded = std::find_if(settled.begin(), settled.end(), [&](const Box& other) { return closer(box, other, arrangementGap); });
                if (crowded == settled.end()) break;
                box.y = bottom ? crowded->y - arrangementGap - box.height : crowded->y + crowded->height + arrangementGap;
            }
            keepInside(box, outputs);
            settled.push_back(box);
            return box;
        };
        Settled result;
        result.widgets.resize(widgets.size());
        const auto settleStrip = [&] {
            if (!strip) return;
            const int x = first ? outputs[*first].width - arrangementGap - strip->width : arrangementGap;
            result.strip = settle(Box{first, x, arrangementGap, strip->width, strip->height}, false);
        };
        if (stripFirst) settleStrip();
        // Those on their own outputs first: a widget shown on the first output while its own is away moves
        // off them, never they off it.
        for (const bool away : {false, true})
            for (std::size_t i = 0; i < widgets.size(); ++i)
                if (displaced[i] == away) result.widgets[i] = settle(boxes[i], line(widgets[i].anchor) == 2);
        if (!stripFirst) settleStrip();
        return result;
    };
    // The strip gives way to the widgets, below those in its corner; when the crowd leaves it no free place
    // on the output, it keeps its corner and the widgets give way.
    Settled settled = settleAll(false);
    if (settled.strip && std::any_of(settled.widgets.begin(), settled.widgets.end(), [&](const Box& box) { return closer(box, *settled.strip, 0); }))
        settled = settleAll(true);
    for (const auto& box : settled.widgets) arrangement.widgets.push_back(ArrangedSpot{box.output, box.x, box.y});
    if (settled.strip) arrangement.strip = ArrangedSpot{settled.strip->output, settled.strip->x, settled.strip->y};
    return arrangement;
}

ArrangedPoint anchoredAt(Anchor anchor, int x, int y, ArrangedSize size, int areaWidth, int areaHeight) {
    const int across = column(anchor), down = line(anchor);
    return ArrangedPoint{across == 0 ? x : across == 1 ? (areaWidth - size.width) / 2 + x : areaWidth - x - size.width,
                         down == 0 ? y : down == 1 ? (areaHeight - size.height) / 2 + y : areaHeight - y - size.height};
}

std::optional<ArrangedPoint> firstFreeSpot(const std::vector<ArrangedOutput>& outputs, const std::vector<ArrangedWidget>& widgets,
                                           std::optional<ArrangedSize> strip, std::size_t output, ArrangedSize size, int grid) {
    if (output >= outputs.size() || grid <= 0) return std::nullopt;
    const auto shown = arrange(outputs, widgets, strip);
    std::vector<Box> taken;
    for (std::size_t i = 0; i < widgets.size(); ++i)
        taken.push_back(Box{shown.widgets[i].output, shown.widgets[i].x, shown.widgets[i].y, widgets[i].width, widgets[i].height});
    if (shown.strip) taken.push_back(Box{shown.strip->output, shown.strip->x, shown.strip->y, strip->width, strip->height});
    const auto& on = outputs[output];
    for (int y = arrangementGap; y + size.height <= on.height - arrangementGap; y += grid)
        for (int x = arrangementGap; x + size.width <= on.width - arrangementGap; x += grid) {
            const Box box{output, x, y, size.width, size.height};
            if (std::none_of(taken.begin(), taken.end(), [&](const Box& other) { return closer(box, other, arrangementGap); }))
                return ArrangedPoint{x, y};
        }
    return std::nullopt;
}

}  // namespace widgethost::desktop
