/*
 * Sets a text by measuring it at full scale first and, if that truncates, searching for a larger
 * or smaller scale between the minimum and 1. The setting and the metrics are replaced together,
 * so the placed node records the very setting its size was measured with.
 */
#include <cmath>

#include "toolkit/layout/Placement.hpp"

namespace toolkit {

// A text set for the proposed width. Too long: it shrinks first, down to the minimum scale factor,
// and is truncated only after that.
LayoutEngine::PlacedPtr LayoutEngine::placeElement(const ResolvedView& view, const node::Text& text, const Request& request) {
    auto placed = layout::newPlaced(view, request.style);
    const InheritedStyle& style = request.style;
    const ProposedSize& proposal = request.proposal;

    TextSetting setting{style.font, 1, std::nullopt, style.lineLimit};
    // An absent or infinite width leaves the setting without one, and a negative width counts as
    // 0.
    if (proposal.width.specified() && !std::isinf(proposal.width.value)) setting.width = std::max(0.0, proposal.width.value);
    TextMetrics metrics = measurer_.measure(text.string, setting);

    const double minimum = style.minimumScaleFactor;
    if (metrics.truncated && minimum < 1) {
        TextSetting smallest = setting;
        smallest.scale = minimum;
        TextMetrics atSmallest = measurer_.measure(text.string, smallest);
        // Even the smallest scale is cut, so the text keeps that scale and its truncated metrics.
        if (atSmallest.truncated) {
            setting = smallest;
            metrics = atSmallest;
        } else {
            // `fits` is always a scale that was measured untruncated and `best` holds its metrics.
            // From a minimum of 0.5 the gap falls below 0.005 after seven halvings.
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
    placed->text = setting;
    placed->lines = TextLines{metrics.lines, metrics.truncated};
    return placed;
}

}  // namespace toolkit
