// toolkit-render-demo OUTPUT_FOLDER [SCALE]: draws the sample widgets as PNG files, for looking at them
// and for refreshing the reference images (scripts/update-reference-images.sh).
// toolkit-render-demo --archive VIEW.json small|medium|large OUTPUT.png [RESOURCES]: draws one archived
// view (the "view" object of a widget host reply) in the light scheme, full colour, at scale 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SampleWidgets.hpp"
#include "toolkit/archive/Archive.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/view/Resolve.hpp"

namespace {

// Expects main's argv unshifted: "--archive" is argv[1], the view file argv[2], so four arguments
// make argc 5. Exceptions are left to main, which prints them and returns 1; a usage error returns
// 2.
int drawArchive(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: toolkit-render-demo --archive VIEW.json small|medium|large OUTPUT.png [RESOURCES]\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    toolkit::EnvironmentValues env;
    const std::string family = argv[3];
    // Small is the fallback: a word other than medium or large gives systemSmall.
    env.widgetFamily = family == "medium"  ? toolkit::WidgetFamily::systemMedium
                       : family == "large" ? toolkit::WidgetFamily::systemLarge
                                           : toolkit::WidgetFamily::systemSmall;
    auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY);
    // Resources are set before layout, so both layout and rendering run with them in place.
    if (argc > 5) drawing->useResources(argv[5]);
    auto tree = std::make_shared<const toolkit::ResolvedView>(toolkit::unarchive(text));
    std::ofstream(argv[4], std::ios::binary) << drawing->renderPNG(drawing->layout(tree, env), env, 2);
    return 0;
}

}  // namespace

// The --archive test comes first, since otherwise the flag itself would be taken as the output
// folder.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--archive") {
        try {
            return drawArchive(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "toolkit-render-demo: %s\n", e.what());
            return 1;
        }
    }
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
            // One resolved tree and one layout per sample serve both the PNG and the SVG, so the
            // two pictures share the same geometry.
            auto tree = std::make_shared<const toolkit::ResolvedView>(toolkit::resolve(sample.view, sample.environment));
            const auto layout = drawing->layout(tree, sample.environment);
            const std::string path = folder + "/" + sample.name + ".png";
            std::ofstream(path, std::ios::binary) << drawing->renderPNG(layout, sample.environment, scale);
            // At scale 1 a sample yields just its PNG; at another scale, such as 2, name.svg is
            // written beside name.png. The SVG call takes no scale.
            if (scale == 1.0) continue;
            std::ofstream(folder + "/" + sample.name + ".svg", std::ios::binary) << drawing->renderSVG(layout, sample.environment);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "toolkit-render-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
