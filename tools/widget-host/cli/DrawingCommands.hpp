#pragma once

#include "Host.hpp"
#include "WidgetOptions.hpp"

#include "CommandLine.hpp"

#include "toolkit/Drawing.hpp"

#include "widgetkit/WireMessages.hpp"

#include <memory>
#include <string>

namespace widgethost {

// The commands that lay out or draw a widget. They load the toolkit's drawing library when they run; the
// host's other commands never do.
struct DrawOptions {
    WidgetOptions widget;
    std::string request = "timeline";  // placeholder | snapshot | timeline: which entry to draw (the first)
    bool redacted = false;
    double scale = 2;
    std::string output;  // .png or .svg
    bool layoutJSON = false;
    std::string accent;  // #RRGGBB, the tint of the accented rendering; empty: the default
};

struct GalleryOptions {
    std::string folder;
    std::string locale;
    double scale = 2;
    bool redacted = false;
};

// Adds what every drawing command takes: KIND, the environment options, --request, --redacted and
// --preview, which is refused unless the request is a snapshot (the only request that reads it).
// A --scale option added later is refused with an SVG --output, which has no pixels to scale.
void addDrawOptions(tools::Command& command, DrawOptions& options);

int renderCommand(Host& host, const DrawOptions& options);

// Adds --accent, the colour the accented rendering is tinted with, as #RRGGBB.
void addAccentOption(tools::Command& command, DrawOptions& options);
int accessibilityCommand(Host& host, const DrawOptions& options);
int tapCommand(Host& host, const DrawOptions& options, double x, double y);
int galleryCommand(Host& host, const GalleryOptions& options);

}  // namespace widgethost
