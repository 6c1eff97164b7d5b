// toolkit-render-demo OUTPUT_FOLDER [SCALE]: draws the sample widgets as PNG files, for looking at them
// and for refreshing the reference images (scripts/update-reference-images.sh).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "SampleWidgets.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/Resolve.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: toolkit-render-demo OUTPUT_FOLDER [SCALE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    try {
        auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY);
        drawing->useResources(sampleResourcesDirectory());
        for (const auto& sample : sampleWidgets()) {
            auto tree = std::make_shared<const toolkit::ResolvedView>(toolkit::resolve(sample.view, sample.environment));
            const auto layout = drawing->layout(tree, sample.environment);
            const std::string path = folder + "/" + sample.name + ".png";
            std::ofstream(path, std::ios::binary) << drawing->renderPNG(layout, sample.environment, scale);
            if (scale == 1.0) continue;
            std::ofstream(folder + "/" + sample.name + ".svg", std::ios::binary) << drawing->renderSVG(layout, sample.environment);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "toolkit-render-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
