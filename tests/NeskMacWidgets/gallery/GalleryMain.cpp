// nesk-widget-gallery OUTPUT_FOLDER [SCALE]: draws every widget of the extension (see WidgetGallery.hpp)
// as PNG files named after what they show, for looking at them and for refreshing the reference images
// (scripts/update-reference-images.sh).
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "CLI11Parsing.hpp"
#include "ToolMain.hpp"
#include "WidgetGallery.hpp"
#include "toolkit/Drawing.hpp"

namespace {

constexpr std::string_view program = "nesk-widget-gallery";

}  // namespace

int main(int argc, char** argv) {
    return tools::runTool(program, [&] {
        CLI::App app{"Draws every widget of the extension in every family, scheme and rendering mode as PNG files."};
        std::filesystem::path folder;
        double scale = 1.0;
        app.add_option("OUTPUT_FOLDER", folder, "folder for the pictures (made when missing)")->required();
        // The three checks must all hold: the range includes 0 and 8, so 0 is turned down by
        // PositiveNumber, while 8 passes.
        app.add_option("SCALE", scale, "pixels per point, above 0 and at most 8")
            ->capture_default_str()
            ->check(tools::finiteNumber() & CLI::PositiveNumber & CLI::Range(0.0, 8.0));
        // A value here is an exit code and ends the run; without one the variables above are
        // filled in.
        if (const auto code = tools::parse(app, argc, argv)) return *code;

        std::filesystem::create_directories(folder);
        auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
        // Set before the first layout, which measures text and so depends on the bundle's fonts.
        if (!drawing->useResources(galleryResources()))
            return tools::fail(program, "cannot read the bundle resources in " + galleryResources());
        for (const auto& picture : widgetGallery()) {
            const auto layout = drawing->layout(picture.view, picture.environment);
            // The picture's name becomes the file name, so a second run into the same folder
            // replaces the earlier files.
            const auto path = folder / (picture.name + ".png");
            std::ofstream out(path, std::ios::binary);
            out << drawing->renderPNG(layout, picture.environment, scale);
            // Closing flushes what is still buffered, so the check below catches a failed open, a
            // failed write and a full disk alike.
            out.close();
            if (!out) return tools::fail(program, "cannot write " + path.string());
        }
        return 0;
    });
}
