// Drawing figures, each against a floor measured in the same run:
//   layout and draw (no aim): laying out and drawing a medium list widget (a header with two buttons,
//        four rows with rings, titles and annotations) to PNG at scale 2, against encoding the very pixels
//        it drew (bench/floors, Cairo from C): the ratio is what layout and drawing add to the encoding;
//   layout alone (no aim): the same widget laid out, on its own;
//   gallery: `nesk-widget-host gallery` as a whole process, against one start-up (a cold
//        `nesk-widget-host timeline`, host and extension) plus the same 30 pictures laid out and drawn to
//        PNG in this process, with the drawing library and its fonts already loaded.
// Runs are timed alternately, A B A B ..., and each figure is the median of the pairwise ratios.
//   bench_render BIN_DIR

#include "PngEncodeFloor.h"
#include "RatioReporter.hpp"

#include "SampleWidgets.hpp"
#include "Companions.hpp"
#include "ExtensionConnection.hpp"
#include "foundation/Process.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/archive/Archive.hpp"
#include "toolkit/view/Resolve.hpp"
#include "widgetkit/WireMessages.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "bench_render: " << what << "\n";
    std::exit(2);
}

// Runs a program to its end with no input and its output dropped; the time it took, in microseconds.
double timeProcess(const std::vector<std::string>& arguments) {
    foundation::Process::Options options;
    options.arguments = arguments;
    options.output = foundation::Process::Stream::null();
    options.error = foundation::Process::Stream::null();
    const auto started = Clock::now();
    auto process = foundation::Process::start(options);
    if (!process) fail(process.reason());
    const auto status = process->wait(Clock::now() + std::chrono::seconds(60));
    const double elapsed = microsecondsSince(started);
    if (!status || !status->exited() || status->exitCode() != 0) fail(arguments[0] + " " + arguments[1] + " failed");
    return elapsed;
}

struct Picture {
    std::shared_ptr<const toolkit::ResolvedView> view;
    toolkit::EnvironmentValues environment;
};

// The pictures the gallery draws, asked of one run of the extension: every widget in every family it is
// offered in, light and dark, in each rendering mode.
std::vector<Picture> galleryPictures(const std::string& extension, std::string& resources) {
    auto started = widgethost::ExtensionConnection::start(extension, {}, {});
    if (!started) fail(started.reason());
    auto& session = *started;
    using namespace widgetkit::wire;
    auto catalog = session->request(CatalogRequest{});
    if (catalog.failure != widgethost::RequestFailure::none || !std::holds_alternative<CatalogReply>(catalog.reply))
        fail("the catalog request failed");
    resources = std::get<CatalogReply>(catalog.reply).resources;
    std::vector<Picture> pictures;
    for (const auto& member : std::get<CatalogReply>(catalog.reply).members) {
        const auto* widget = std::get_if<WidgetMember>(&member);
        if (widget == nullptr) continue;
        for (const auto family : widget->families) {
            for (const auto scheme : {toolkit::ColorScheme::light, toolkit::ColorScheme::dark}) {
                for (const auto mode : {toolkit::WidgetRenderingMode::fullColor, toolkit::WidgetRenderingMode::accented,
                                        toolkit::WidgetRenderingMode::vibrant}) {
                    toolkit::EnvironmentValues environment;
                    environment.widgetFamily = family;
                    environment.colorScheme = scheme;
                    environment.widgetRenderingMode = mode;
                    auto timeline = session->request(EntriesRequest{EntriesKind::timeline, widget->kind, environment});
                    const auto* entries = std::get_if<EntriesReply>(&timeline.reply);
                    if (timeline.failure != widgethost::RequestFailure::none || entries == nullptr || entries->entries.empty())
                        fail("a timeline request failed");
                    pictures.push_back(
                        {std::make_shared<const toolkit::ResolvedView>(toolkit::unarchiveJSON(entries->entries.front().view).value()), environment});
                }
            }
        }
    }
    session->close();
    return pictures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bench_render BIN_DIR\n";
        return 2;
    }
    const std::filesystem::path bin = argv[1];
    auto drawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
    drawing->useResources(sampleResourcesDirectory());
    RatioReporter report;

    toolkit::EnvironmentValues medium;
    medium.widgetFamily = toolkit::WidgetFamily::systemMedium;
    const auto list = std::make_shared<const toolkit::ResolvedView>(toolkit::resolve(listWidget(4, "Call the plumber about the sink"), medium));
    const std::string drawn = drawing->renderPNG(drawing->layout(list, medium), medium, 2);  // fonts and glyphs loaded before timing
    PngFloor* pixels = png_floor_open(reinterpret_cast<const unsigned char*>(drawn.data()), drawn.size());
    if (pixels == nullptr) fail("the drawn PNG cannot be read back");
    constexpr int batch = 20;
    report.pairs("list widget, layout and draw to PNG", "C encoding its pixels", RatioReporter::noAim, 15, [&] {
        const auto started = Clock::now();
        for (int i = 0; i < batch; ++i) {
            const auto png = drawing->renderPNG(drawing->layout(list, medium), medium, 2);
            if (png.empty()) fail("nothing drawn");
        }
        const double ours = microsecondsSince(started) / batch;
        const auto floorStarted = Clock::now();
        for (int i = 0; i < batch; ++i)
            if (png_floor_encode(pixels) == 0) fail("nothing encoded");
        return RatioReporter::Pair{ours, microsecondsSince(floorStarted) / batch};
    });
    png_floor_close(pixels);
    {
        std::vector<double> layouts;
        for (int round = 0; round < 15; ++round) {
            const auto started = Clock::now();
            for (int i = 0; i < batch; ++i) (void)drawing->layout(list, medium);
            layouts.push_back(microsecondsSince(started) / batch);
        }
        report.info("list widget, layout alone", RatioReporter::median(layouts));
    }

    std::string resources;
    const auto pictures = galleryPictures(widgethost::extensionProgram().string(), resources);
    if (pictures.size() != 30) fail("the gallery has " + std::to_string(pictures.size()) + " pictures, not 30");
    auto galleryDrawing = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY).value();
    if (!galleryDrawing->useResources(resources)) fail("cannot read the extension's resources");
    for (const auto& picture : pictures) (void)galleryDrawing->renderPNG(galleryDrawing->layout(picture.view, picture.environment), picture.environment, 2);
    char folder[] = "/tmp/nesk-gallery-bench-XXXXXX";
    if (!::mkdtemp(folder)) fail("cannot make a folder");
    const std::string host = (bin / "nesk-widget-host").string();
    report.pairs("gallery, 30 pictures and the sheet", "start-up + 30 draws", 1.5, 7, [&] {
        const double ours = timeProcess({host, "gallery", "-o", folder});
        double floor = timeProcess({host, "timeline", "com.brolt.nesk.widget.now", "--json"});
        const auto started = Clock::now();
        for (const auto& picture : pictures) {
            const auto png = galleryDrawing->renderPNG(galleryDrawing->layout(picture.view, picture.environment), picture.environment, 2);
            if (png.empty()) fail("nothing drawn");
        }
        floor += microsecondsSince(started);
        return RatioReporter::Pair{ours, floor};
    });
    std::filesystem::remove_all(folder);
    return report.exitCode();
}
