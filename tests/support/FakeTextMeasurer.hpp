#pragma once

#include <cmath>

#include "toolkit/layout/TextMeasurer.hpp"
#include "toolkit/metrics/Typography.hpp"

// Known metrics: every character is half the font size wide, a line is 1.2 times the font size high
// with its baseline at 0.8; texts wrap at any character; images are a square of the font size.
class FakeTextMeasurer : public toolkit::TextMeasurer {
public:
    toolkit::TextMetrics measure(const std::string& text, const toolkit::TextSetting& setting) override {
        ++calls;
        const double size = toolkit::Typography::pointSize(setting.font) * setting.scale;
        const double charWidth = size / 2;
        const double lineHeight = size * 1.2;
        const double count = static_cast<double>(text.size());
        const double natural = count * charWidth;
        if (!setting.width || natural <= *setting.width + 1e-9) return {{natural, lineHeight}, size * 0.8, false, 1};
        const double perLine = std::max(1.0, std::floor(*setting.width / charWidth + 1e-9));
        double lines = std::ceil(count / perLine);
        bool truncated = false;
        if (setting.lineLimit && lines > *setting.lineLimit) {
            lines = *setting.lineLimit;
            truncated = true;
        }
        return {{perLine * charWidth, lines * lineHeight}, size * 0.8, truncated, static_cast<int>(lines)};
    }
    toolkit::Size imageSize(const toolkit::node::Image&, double pointSize) override { return {pointSize, pointSize}; }

    int calls = 0;
};
