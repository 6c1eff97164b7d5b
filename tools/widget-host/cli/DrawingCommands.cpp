#include "DrawingCommands.hpp"

#include "Companions.hpp"
#include "ControlLook.hpp"
#include "DrawingModule.hpp"
#include "Looks.hpp"

#include "JSONOutput.hpp"
#include "ToolMain.hpp"

#include "toolkit/archive/Archive.hpp"
#include "toolkit/Drawing.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/view/View.hpp"
#include "toolkit/view/EnvironmentNames.hpp"
#include "widgetkit/WireCodec.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace widgethost {
namespace {

using toolkit::EnvironmentValues;
using toolkit::ResolvedView;
using toolkit::WidgetDrawing;

// The drawing library, or nothing with the reason on stderr.
std::unique_ptr<WidgetDrawing> openDrawing() {
    auto drawing = loadDrawingModule();
    if (!drawing) {
        tools::fail(program, drawing.reason());
        return nullptr;
    }
    return std::move(*drawing);
}

// A widget as the extension describes it, ready to lay out: the view of the request's first entry and
// the extension's bundle resources. When the extension fails, the placeholder look with exitCode set. A
// control kind (which has no entries) is its look as the desktop's controls strip shows it.
struct Picture {
    std::shared_ptr<const ResolvedView> view;
    std::string resources;
    bool control = false;
};

// The catalog gives the bundle resources (asked unless the caller has them already) and tells a control
// kind; the extension itself refuses a family the widget is not offered in.
std::optional<Picture> fetchPicture(Host& host, const WidgetOptions& options, widgetkit::wire::EntriesKind request,
                                    const EnvironmentValues& environment, int& exitCode, bool askCatalog = true) {
    std::vector<widgetkit::wire::Request> requests;
    if (askCatalog) requests.push_back(widgetkit::wire::CatalogRequest{});
    requests.push_back(widgetkit::wire::EntriesRequest{request, options.kind, environment});
    auto replies = host.askAll(requests, environment.locale, exitCode, askCatalog);
    if (!replies) {
        if (exitCode != exitLimitOrCrash) return std::nullopt;
        tools::fail(program, "drawing the placeholder look instead");
        return Picture{placeholderLook(environment), {}};
    }
    Picture picture;
    if (askCatalog) picture.resources = std::get<widgetkit::wire::CatalogReply>(replies->front()).resources;
    if (const auto* refusal = std::get_if<widgetkit::wire::Refusal>(&replies->back())) {
        for (const auto& member : std::get<widgetkit::wire::CatalogReply>(replies->front()).members) {
            const auto* control = std::get_if<widgetkit::wire::ControlMember>(&member);
            if (control && control->kind == options.kind) return Picture{controlLook(*control, environment), picture.resources, true};
        }
        tools::fail(program, "the extension refused the request: " + refusal->error);
        exitCode = exitFailure;
        return std::nullopt;
    }
    auto view = firstEntryView(std::get<widgetkit::wire::EntriesReply>(replies->back()));
    if (view) picture.view = std::move(*view);
    else {
        tools::fail(program, "the extension's view cannot be read (" + view.reason() + "); drawing the placeholder look instead");
        exitCode = exitLimitOrCrash;
        return Picture{placeholderLook(environment), picture.resources};
    }
    return picture;
}

// Fetches and lays out the widget the options describe. Nothing when there is nothing to draw.
struct LaidOut {
    std::unique_ptr<WidgetDrawing> drawing;
    toolkit::WidgetLayout layout;
    EnvironmentValues environment;
};

std::optional<LaidOut> layOut(Host& host, const DrawOptions& options, int& exitCode) {
    EnvironmentValues environment = options.widget.environment();
    environment.redactPrivacySensitive = options.redacted;
    auto picture = fetchPicture(host, options.widget, widgetkit::wire::entriesKind(options.request).value_or(widgetkit::wire::EntriesKind::timeline), environment, exitCode);
    if (!picture) return std::nullopt;
    auto drawing = openDrawing();
    if (!drawing) {
        exitCode = exitFailure;
        return std::nullopt;
    }
    if (!picture->resources.empty() && !drawing->useResources(picture->resources))
        tools::fail(program, "cannot read all of the extension's resources in " + picture->resources);
    if (picture->control) {
        // A control is not tinted: the strip shows it in the desktop's scheme alone.
        environment.widgetRenderingMode = toolkit::WidgetRenderingMode::fullColor;
        auto layout = drawing->layoutTile(picture->view, environment, ControlLook::buttonSize(), {}, ControlLook::buttonRadius);
        return LaidOut{std::move(drawing), std::move(layout), environment};
    }
    auto layout = drawing->layout(picture->view, environment);
    return LaidOut{std::move(drawing), std::move(layout), environment};
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) tools::fail(program, "cannot write " + path.string());
    return written;
}

// A number as the messages show it: 10, 364, 2.5.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string traitsText(toolkit::AccessibilityTraits traits) {
    std::string text;
    const auto add = [&](toolkit::AccessibilityTraits trait, const char* name) {
        if (!traits.contains(trait)) return;
        text += text.empty() ? "" : ", ";
        text += name;
    };
    add(toolkit::AccessibilityTraits::isButton, "button");
    add(toolkit::AccessibilityTraits::isLink, "link");
    add(toolkit::AccessibilityTraits::isHeader, "header");
    add(toolkit::AccessibilityTraits::isImage, "image");
    add(toolkit::AccessibilityTraits::isStaticText, "text");
    return text;
}

std::string lastPart(const std::string& kind) {
    const auto dot = kind.rfind('.');
    return dot == std::string::npos ? kind : kind.substr(dot + 1);
}

}  // namespace

void addDrawOptions(tools::Command& command, DrawOptions& options) {
    addWidgetOptions(command, options.widget);
    command.option("--request", options.request, "which entry to draw: the first of the reply to this request")
        .oneOf({"placeholder", "snapshot", "timeline"});
    command.flag("--redacted", options.redacted, "hide privacy-sensitive content, as on a locked screen");
    addPreviewFlag(command, options.widget);
    command.validate([&options](const tools::Command& parsed) -> std::string {
        if (options.widget.preview && options.request != "snapshot")
            return "--preview: only a snapshot request reads it: add --request snapshot";
        if (parsed.given("--scale") && endsWith(options.output, ".svg")) return "--scale: an SVG picture has no pixels to scale";
        return {};
    });
}

namespace {

// An opaque colour written #RRGGBB; nothing for anything else.
std::optional<toolkit::Color> hexColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    double channels[3];
    for (int i = 0; i < 3; ++i) {
        const char* first = text.data() + 1 + 2 * i;
        unsigned value = 0;
        if (std::from_chars(first, first + 2, value, 16).ptr != first + 2) return std::nullopt;
        channels[i] = value / 255.0;
    }
    return toolkit::Color{channels[0], channels[1], channels[2]};
}

}  // namespace

void addAccentOption(tools::Command& command, DrawOptions& options) {
    command.option("--accent", options.accent, "the colour the accented rendering tints accent content with (default #4D94FF)")
        .check([](const std::string& value) { return hexColor(value) ? std::string() : "a colour written #RRGGBB"; }, "#RRGGBB");
}

int renderCommand(Host& host, const DrawOptions& options) {
    const bool svg = endsWith(options.output, ".svg");
    if (!svg && !endsWith(options.output, ".png")) {
        tools::fail(program, "the output must be a .png or .svg file");
        return exitFailure;
    }
    int exitCode = 0;
    auto laidOut = layOut(host, options, exitCode);
    if (!laidOut) return exitCode;
    const toolkit::Color tint = hexColor(options.accent).value_or(toolkit::desktopBlue);
    const auto bytes = svg ? laidOut->drawing->renderSVG(laidOut->layout, laidOut->environment, tint)
                           : laidOut->drawing->renderPNG(laidOut->layout, laidOut->environment, options.scale, tint);
    if (!writeFile(options.output, bytes)) return exitFailure;
    if (options.layoutJSON) tools::printJSON(WidgetDrawing::layoutJSON(laidOut->layout));
    tools::printError("wrote " + options.output + "\n");
    return exitCode;
}

int accessibilityCommand(Host& host, const DrawOptions& options) {
    int exitCode = 0;
    auto laidOut = layOut(host, options, exitCode);
    if (!laidOut) return exitCode;
    const auto elements = WidgetDrawing::accessibility(laidOut->layout);
    if (options.widget.json) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : elements) {
            nlohmann::json item{{"label", element.label}, {"traits", traitsText(element.traits)},
                                {"frame", {element.frame.x, element.frame.y, element.frame.width, element.frame.height}}};
            if (element.destination) item["destination"] = *element.destination;
            out.push_back(std::move(item));
        }
        tools::printJSON(out);
        return exitCode;
    }
    std::size_t index = 1;
    for (const auto& element : elements) {
        std::string line = std::to_string(index++) + ". \"" + element.label + "\"";
        if (const auto traits = traitsText(element.traits); !traits.empty()) line += " [" + traits + "]";
        if (element.destination) line += " -> " + *element.destination;
        tools::print(line + "\n");
    }
    return exitCode;
}

int tapCommand(Host& host, const DrawOptions& options, double x, double y) {
    int exitCode = 0;
    auto laidOut = layOut(host, options, exitCode);
    if (!laidOut) return exitCode;
    const auto size = laidOut->layout.size;
    if (x < 0 || y < 0 || x > size.width || y > size.height) {
        tools::fail(program, "(" + number(x) + ", " + number(y) + ") lies outside the " + number(size.width) + " x " +
                                 number(size.height) + " widget");
        return exitFailure;
    }
    const auto url = WidgetDrawing::hitTest(laidOut->layout, toolkit::Point{x, y});
    tools::print(url ? *url + "\n" : "no URL would open\n");
    return exitCode;
}

int galleryCommand(Host& host, const GalleryOptions& options) {
    // One run of the extension and one drawing library (with its fonts) serve every picture.
    host.keepExtensionRunning();
    int exitCode = 0;
    // The catalog is asked in the locale the pictures are asked in, so the same run answers them all.
    const std::string locale = localeOrTheUsers(options.locale);
    const auto catalog = host.ask<widgetkit::wire::CatalogReply>(widgetkit::wire::CatalogRequest{}, locale, exitCode);
    if (!catalog) return exitCode;
    std::error_code error;
    std::filesystem::create_directories(options.folder, error);
    if (error) {
        tools::fail(program, "cannot make " + options.folder + ": " + error.message());
        return exitFailure;
    }
    auto drawing = openDrawing();
    if (!drawing) return exitFailure;
    const std::string& resources = catalog->resources;
    if (!resources.empty() && !drawing->useResources(resources))
        tools::fail(program, "cannot read all of the extension's resources in " + resources);

    // First every picture is fetched and laid out; then the pictures are drawn here while the contact
    // sheet, which needs only their layouts, is drawn on another thread with a drawing library of its own
    // (its own fonts and caches: nothing is shared between the two but the finished layouts). That thread
    // then helps with the pictures: each thread draws the next one that no thread has taken.
    std::vector<toolkit::ContactSheetItem> sheet;
    int worst = 0;
    for (const auto& member : catalog->members) {
        const auto* offered = std::get_if<widgetkit::wire::WidgetMember>(&member);
        if (offered == nullptr) continue;
        const std::string& kind = offered->kind;
        for (const auto family : offered->families) {
            for (const auto& scheme : toolkit::schemeNames()) {
                for (const auto& mode : toolkit::modeNames()) {
                    WidgetOptions widget;
                    widget.kind = kind;
                    widget.family = toolkit::shortName(family);
                    widget.scheme = scheme.shortName;
                    widget.mode = mode.shortName;
                    widget.locale = locale;
                    EnvironmentValues environment = widget.environment();
                    environment.redactPrivacySensitive = options.redacted;
                    int pictureExit = 0;
                    auto picture = fetchPicture(host, widget, widgetkit::wire::EntriesKind::timeline, environment, pictureExit, false);
                    worst = std::max(worst, pictureExit);
                    if (!picture) continue;
                    const std::string name = lastPart(kind) + "-" + widget.family + "-" + widget.scheme + "-" + widget.mode;
                    sheet.push_back({name, drawing->layout(picture->view, environment), environment});
                }
            }
        }
    }

    // The sheet is an overview at one pixel per point at most; the pictures carry the full scale. (At two,
    // encoding the sheet alone costs more than encoding all thirty pictures.)
    const double sheetScale = std::min(options.scale, 1.0);
    std::optional<std::string> sheetPNG;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> written{true};
    const auto drawPicture = [&](WidgetDrawing& with, std::size_t i) {
        const auto& item = sheet[i];
        if (!writeFile(std::filesystem::path(options.folder) / (item.caption + ".png"),
                       with.renderPNG(item.layout, item.environment, options.scale)))
            written = false;
    };
    // A picture the helper could not draw is drawn here once it has ended.
    std::vector<std::size_t> leftOver;
    std::thread helper([&] {
        std::unique_ptr<WidgetDrawing> own;
        try {
            auto loaded = loadDrawingModule();
            if (!loaded) return;  // the sheet is drawn here instead, after the pictures
            own = std::move(*loaded);
            if (!resources.empty()) own->useResources(resources);
            sheetPNG = own->renderContactSheet(sheet, 6, sheetScale);
        } catch (...) {
            sheetPNG.reset();  // drawn here instead, after the pictures
            return;
        }
        for (std::size_t i = next++; i < sheet.size() && written; i = next++) {
            try {
                drawPicture(*own, i);
            } catch (...) {
                leftOver.push_back(i);
                return;
            }
        }
    });
    try {
        for (std::size_t i = next++; i < sheet.size() && written; i = next++) drawPicture(*drawing, i);
    } catch (...) {
        next = sheet.size();  // the helper stops at its next picture
        helper.join();
        throw;
    }
    helper.join();
    for (const std::size_t i : leftOver)
        if (written) drawPicture(*drawing, i);
    if (!written) return exitFailure;
    if (!sheetPNG) sheetPNG = drawing->renderContactSheet(sheet, 6, sheetScale);
    const auto sheetPath = std::filesystem::path(options.folder) / "contact-sheet.png";
    if (!writeFile(sheetPath, *sheetPNG)) return exitFailure;
    tools::print("drew " + std::to_string(sheet.size()) + " widgets in " + std::filesystem::absolute(options.folder).string() +
                 "\ncontact sheet: " + std::filesystem::absolute(sheetPath).string() + "\n");
    return worst;
}

}  // namespace widgethost
