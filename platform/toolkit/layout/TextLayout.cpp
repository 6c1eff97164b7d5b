#include <algorithm>
#include <cmath>

#include "toolkit/layout/Placement.hpp"

namespace toolkit {

// A text set for the proposed width. Too long: it shrinks first, down to the minimum scale factor,
// and is truncated only after that. A shrunk text keeps the height and the first baseline of its
// first line at full size (its glyphs sit on that baseline), so texts beside it and above it stay
// where they are, whichever of them shrinks.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Text& text, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    const InheritedStyle& style = request.style;
    const ProposedSize& proposal = request.proposal;

    TextSetting setting{style.font, 1, std::nullopt, style.lineLimit};
    if (proposal.width.specified() && !std::isinf(proposal.width.value)) setting.width = std::max(0.0, proposal.width.value);
    TextMetrics metrics = measurer_.measure(text.string, setting);
    const TextMetrics fullSize = metrics;

    const double minimum = style.minimumScaleFactor;
    if (metrics.truncated && minimum < 1) {
        TextSetting smallest = setting;
        smallest.scale = minimum;
        TextMetrics atSmallest = measurer_.measure(text.string, smallest);
        if (atSmallest.truncated) {
            setting = smallest;
            metrics = atSmallest;
        } else {
            double fits = minimum;
            double tooBig = 1;
            TextMetrics best = atSmallest;
            for (int step = 0; step < 10 && tooBig - fits > 0.005; ++step) {  // bisect to within half a percent
                TextSetting trial = setting;
                trial.scale = (fits + tooBig) / 2;
                TextMetrics m = measurer_.measure(text.string, trial);
                if (m.truncated) {
                    tooBig = trial.scale;
                } else {
                    fits = trial.scale;
                    best = m;
                }
            }
            setting.scale = fits;
            metrics = best;
        }
    }
    placed->size = metrics.size;
    placed->baseline = metrics.firstBaseline;
    if (setting.scale < 1 && fullSize.lines > 0 && metrics.lines > 0) {
        const double lost = fullSize.size.height / fullSize.lines - metrics.size.height / metrics.lines;
        placed->size.height += std::max(0.0, lost);
        placed->baseline = std::max(metrics.firstBaseline, fullSize.firstBaseline);
    }
    placed->text = setting;
    placed->lines = TextLines{metrics.lines, metrics.truncated, metrics.rightToLeft};
    return placed;
}

}  // namespace toolkit
