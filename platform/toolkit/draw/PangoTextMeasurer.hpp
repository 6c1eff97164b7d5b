#pragma once

#include "FontLibrary.hpp"
#include "ImageLibrary.hpp"
#include "toolkit/layout/TextMeasurer.hpp"

namespace toolkit {

// Measures texts with Pango and the host's faces, and images by their SVG's proportions.
class PangoTextMeasurer : public TextMeasurer {
public:
    PangoTextMeasurer(FontLibrary& fonts, ImageLibrary& images) : fonts_(fonts), images_(images) {}
    TextMetrics measure(const std::string& text, const TextSetting& setting) override;
    Size imageSize(const node::Image& image, double pointSize) override;

private:
    FontLibrary& fonts_;
    ImageLibrary& images_;
};

}  // namespace toolkit
