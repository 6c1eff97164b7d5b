// toolkit-render-demo OUTPUT_FOLDER [SCALE]: draws the sample widgets as PNG files, for looking at them
// and for refreshing the reference images (scripts/update-reference-images.sh).
// toolkit-render-demo --archive VIEW.json small|medium|large OUTPUT.png [RESOURCES]: draws one archived
// view (the "view" object of a widget host reply) in the light scheme, full colour, at scale 2.
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SampleWidgets.hpp"
#include "ToolMain.hpp"
#include "toolkit/archive/Archive.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/view/Resolve.hpp"

namespace {

constexpr std::string_view program = "toolkit-render-demo";
constexpr const char* usage =
    "Usage: toolkit-render-demo OUTPUT_FOLDER [SCALE]\n"
    "       toolkit-render-demo --archive VIEW.json small|medium|large OUTPUT.png [RESOURCES]\n"
    "Draws the sample widgets as PNG files (and SVG files when SCALE is not 1; SCALE above 0 and at most 8,\n"
    "default 1), or one archived view in the light scheme, full colour, at scale 2.\n";

// One check after close covers a failed open, a failed write and a failed final flush, because
// each of them leaves the stream in a failed state. Binary mode keeps newline translation away
// from the PNG bytes. A missing folder is not created, so it ends in the exception.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The vector still starts with "--archive", so the view file is args[1] and the optional resources
// folder args[4]. That is why four or five entries are accepted.
int drawArchive(const std::vector<std::string>& args) {
    if (args.size() < 4 || args.size() > 5) return tools::fail(program, "usage: see --help");
    std::ifstream in(args[1], std::ios::binary);
    if (!in) return tools::fail(program, "cannot read " + args[1]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the family is set below. Scheme and rendering mode keep the defaults of
    // EnvironmentValues, so changing those defaults changes what this mode draws.
    toolkit::EnvironmentValues env;
    const std::string& family = args[2];
    if (family != "small" && family != "medium" && family != "large")
        return tools::fail(program, "the family must be small, medium or large");
    // Small is the fallback arm, which is right only because the check above has refused other
    // names. A new family has to be added in both places.
    env.widgetFamily = family == "medium"  ? toolkit::WidgetFamily::systemMedium
                       : family == "large" ? toolkit::WidgetFamily::systemLarge
                                           : toolkit::WidgetFamily::systemSmall;
    auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
    if (args.size() > 4) drawing->useResources(args[4]);
    auto tree = std::make_shared<const toolkit::ResolvedView>(toolkit::unarchive(text).value());
    writeFile(args[3], drawing->renderPNG(drawing->layout(tree, env), env, 2));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runTool(program, [&] {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::cout << usage;
            return 0;
        }
        if (!args.empty() && args[0] == "--archive") return drawArchive(args);
        // The emptiness test must come before args[0] is read. A leading dash is refused, so a
        // mistyped option does not become a folder name.
        if (args.empty() || args.size() > 2 || args[0].starts_with('-')) return tools::fail(program, "usage: see --help");
        const std::string& folder = args[0];
        double scale = 1.0;
        if (args.size() > 1) {
            const std::string& text = args[1];
            // from_chars stops at the first character it cannot use, so "2x" gives 2 with stop at
            // the x, and the comparison with the end refuses it. It also accepts "nan" and "inf".
            // NaN would slip through both range comparisons, hence isfinite.
            const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
            if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(scale) || scale <= 0 || scale > 8)
                return tools::fail(program, "the scale must be a number above 0 and at most 8");
        }
        auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
        drawing->useResources(sampleResourcesDirectory());
        for (const auto& sample : sampleWidgets()) {
            auto tree = std::make_shared<const toolkit::ResolvedView>(toolkit::resolve(sample.view, sample.environment));
            // One layout serves both outputs, so the PNG and the SVG of a sample show the same
            // arrangement.
            const auto layout = drawing->layout(tree, sample.environment);
            writeFile(folder + "/" + sample.name + ".png", drawing->renderPNG(layout, sample.environment, scale));
            // The exact comparison works because the default and a parsed "1" or "1.0" are both
            // exactly 1.0.
            if (scale == 1.0) continue;
            writeFile(folder + "/" + sample.name + ".svg", drawing->renderSVG(layout, sample.environment));
        }
        return 0;
    });
}
