#pragma once

#include <optional>
#include <string>

#include "toolkit/view/Font.hpp"
#include "toolkit/view/Geometry.hpp"
#include "toolkit/view/ResolvedView.hpp"

namespace toolkit {

// How a text is set: its font at a scale (the minimum scale factor shrinks it), wrapped to a width
// (absent: one line at its natural width), at most `lineLimit` lines, the last ending in "…" when cut.
struct TextSetting {
    Font font;
    double scale = 1;
    std::optional<double> width;
    std::optional<int> lineLimit;

    friend bool operator==(const TextSetting&, const TextSetting&) = default;
};

struct TextMetrics {
    Size size;
    double firstBaseline = 0;  // from the top of the text
    bool truncated = false;    // the text did not fit and was ended with an ellipsis
    int lines = 1;             // the lines it is set in
    bool rightToLeft = false;  // its first paragraph runs right to left (its first strong letter is)
};

// Measures texts and images for the layout engine. The drawing library measures with Pango and the
// real faces; tests use a fake with simple, known metrics.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual TextMetrics measure(const std::string& text, const TextSetting& setting) = 0;
    // The size an image takes for a font of `pointSize`: a glyph box about the font's size.
    virtual Size imageSize(const node::Image& image, double pointSize) = 0;
};

}  // namespace toolkit
