// nesk-widget-gallery OUTPUT_FOLDER [SCALE] [--sheet FILE --pictures NAME,...]: draws every widget of the
// extension (see WidgetGallery.hpp) as PNG files named after what they show, for looking at them and for
// refreshing the reference images (scripts/update-reference-images.sh), and, when asked, a contact sheet
// of the pictures named, in that order, three to a row.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
        // Range(0.0, 8.0) includes both its ends, so PositiveNumber is what turns away 0 while 8
        // itself passes.
        app.add_option("SCALE", scale, "pixels per point, above 0 and at most 8")
            ->capture_default_str()
            ->check(tools::finiteNumber() & CLI::PositiveNumber & CLI::Range(0.0, 8.0));
        std::filesystem::path sheet;
        std::vector<std::string> sheetPictures;
        app.add_option("--sheet", sheet, "also draw a contact sheet of the pictures --pictures names to this PNG file");
        app.add_option("--pictures", sheetPictures, "the pictures of the contact sheet, by name, in order")->delimiter(',');
        // A value here means the run ends with that exit code, so nothing is created on disk
        // before the arguments are accepted.
        if (const auto code = tools::parse(app, argc, argv)) return *code;

        // An output stream does not make missing folders, so this comes before the first picture;
        // a folder that already exists is no error.
        std::filesystem::create_directories(folder);
        auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
        if (!drawing->useResources(galleryResources()))
            return tools::fail(program, "cannot read the bundle resources in " + galleryResources());
        // One slot for each name asked for, in the order given; a slot whose caption stays empty
        // marks a name the gallery did not have.
        std::vector<toolkit::ContactSheetItem> sheetItems(sheetPictures.size());
        for (const auto& picture : widgetGallery()) {
            const auto layout = drawing->layout(picture.view, picture.environment);
            const auto path = folder / (picture.name + ".png");
            std::ofstream out(path, std::ios::binary);
            out << drawing->renderPNG(layout, picture.environment, scale);
            // Closing flushes the buffer, so a write that fails only at the end, as on a full
            // disk, still shows in the check below.
            out.close();
            if (!out) return tools::fail(program, "cannot write " + path.string());
            // The search goes on after a match, so a name given twice fills both of its slots. The
            // layout made for the PNG is reused for the sheet.
            for (std::size_t i = 0; i < sheetPictures.size(); ++i) {
                if (sheetPictures[i] == picture.name) sheetItems[i] = {picture.name, layout, picture.environment};
            }
        }
        if (sheet.empty()) return 0;
        for (std::size_t i = 0; i < sheetPictures.size(); ++i) {
            // The gallery's pictures all have names, so an empty caption can only mean no match.
            // The single PNG files are already written by then.
            if (sheetItems[i].caption.empty()) return tools::fail(program, "the gallery has no picture " + sheetPictures[i]);
        }
        std::ofstream out(sheet, std::ios::binary);
        out << drawing->renderContactSheet(sheetItems, 3, scale);
        out.close();
        if (!out) return tools::fail(program, "cannot write " + sheet.string());
        return 0;
    });
}
