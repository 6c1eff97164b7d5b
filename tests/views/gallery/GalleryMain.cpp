// nesk-widget-gallery OUTPUT_FOLDER [SCALE]: draws every widget of the extension (see WidgetGallery.hpp)
// as PNG files named after what they show, for looking at them and for refreshing the reference images
// (scripts/update-reference-images.sh).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "WidgetGallery.hpp"
#include "toolkit/Drawing.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nesk-widget-gallery OUTPUT_FOLDER [SCALE]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // atof gives 0 for text that is no number, so the range check below refuses it too.
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
    if (!(scale > 0 && scale <= 8)) {
        std::fprintf(stderr, "nesk-widget-gallery: the scale must be a number above 0 and at most 8\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(folder);
        auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY);
        // The resources are set before the first layout, because the layouts and drawings below
        // use this same drawing object.
        if (!drawing->useResources(galleryResources())) {
            std::fprintf(stderr, "nesk-widget-gallery: cannot read the bundle resources in %s\n", galleryResources().c_str());
            return 1;
        }
        for (const auto& picture : widgetGallery()) {
            const auto layout = drawing->layout(picture.view, picture.environment);
            std::ofstream out(folder / (picture.name + ".png"), std::ios::binary);
            out << drawing->renderPNG(layout, picture.environment, scale);
            // A file that did not open also ends up here, since writing to it leaves the stream
            // failed. The first failure stops the run, and pictures already written stay in the
            // folder.
            if (!out) {
                std::fprintf(stderr, "nesk-widget-gallery: cannot write %s\n", (folder / (picture.name + ".png")).c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nesk-widget-gallery: %s\n", e.what());
        return 1;
    }
    return 0;
}
