// What it compares: laying out and drawing a medium list widget (a header with two buttons, four rows
// with rings, titles and annotations) to PNG at scale 2, against encoding a blank PNG of the same size
// (728 x 340 pixels) with Cairo. It prints each time and the ratio; the aim is within 4x the floor.
#include "RatioReporter.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "SampleWidgets.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/view/Resolve.hpp"

namespace {

toolkit::WidgetDrawing& drawing() {
    static std::unique_ptr<toolkit::WidgetDrawing> shared = [] {
        auto d = toolkit::loadDrawing(TOOLKIT_DRAW_LIBRARY);
        d->useResources(sampleResourcesDirectory());
        return d;
    }();
    return *shared;
}

toolkit::EnvironmentValues mediumEnvironment() {
    toolkit::EnvironmentValues env;
    env.widgetFamily = toolkit::WidgetFamily::systemMedium;
    return env;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void BlankPNGFloor(benchmark::State& state) {
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 728, 340);
        std::string png;
        cairo_surface_write_to_png_stream(surface, append, &png);
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(png);
    }
}

void LayOutAndDrawListWidget(benchmark::State& state) {
    const auto env = mediumEnvironment();
    auto tree = std::make_shared<const toolkit::ResolvedView>(toolkit::resolve(listWidget(4, "Call the plumber about the sink"), env));
    drawing().renderPNG(drawing().layout(tree, env), env, 2);  // fonts and glyphs loaded once before timing
    for (auto _ : state) {
        const auto layout = drawing().layout(tree, env);
        benchmark::DoNotOptimize(drawing().renderPNG(layout, env, 2));
    }
}

void LayOutListWidget(benchmark::State& state) {
    const auto env = mediumEnvironment();
    auto tree = std::make_shared<const toolkit::ResolvedView>(toolkit::resolve(listWidget(4, "Call the plumber about the sink"), env));
    for (auto _ : state) benchmark::DoNotOptimize(drawing().layout(tree, env));
}

BENCHMARK(BlankPNGFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayOutAndDrawListWidget)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayOutListWidget)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"LayOutAndDrawListWidget", "LayOutListWidget"})
        if (const auto ratio = reporter.ratio(name, "BlankPNGFloor"))
            std::printf("%s / BlankPNGFloor = %.2fx (aim: within 4x for laying out and drawing)\n", name, *ratio);
    benchmark::Shutdown();
    return 0;
}
