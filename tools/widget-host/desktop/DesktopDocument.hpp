#pragma once

#include "WidgetInstance.hpp"

#include "foundation/Result.hpp"
#include "toolkit/view/Environment.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgethost::desktop {

// What desktop.json holds: the widgets the person placed and their style on the desktop.
//
// The host writes it as an object with a version:
//   {"version": 2, "rendering": "full-color",
//    "widgets": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "kind": "com.example.widget.clock",
//                 "family": "medium", "output": "DP-1", "anchor": "top-left", "x": 16, "y": 16}]}
// "output" is a connector name (absent: the first output), "outputDescription" the make, model and serial
// of the monitor it named (absent: unknown), "anchor" one of anchorChoices(), "x" and "y" the
// offset from the anchor in points (Place). The forms of earlier hosts are read too: a list of widgets, or
// an object with the list as "widgets", each widget without an id and with "margin" (0 to 1000 points, 16
// when absent) for its offset from the edges its anchor holds to; their widgets are given ids as they are
// read. Without "widgets" the desktop shows every widget of the extension in each of its families.
// "rendering" is "full-color" (the default), "accented" or "vibrant".
struct DesktopDocument {
    static constexpr int version = 2;
    static constexpr std::size_t maxWidgets = 64;
    static constexpr std::size_t maxTextLength = 256 * 1024;

    std::optional<std::vector<WidgetInstance>> widgets;  // nothing: every widget, in each of its families
    toolkit::WidgetRenderingMode rendering = toolkit::WidgetRenderingMode::fullColor;
    bool earlierForm = false;  // read from an earlier host's form: its ids were given here, none is stored yet

    // The document a text holds; a failure, naming what is wrong and where, for anything else.
    static foundation::Result<DesktopDocument> parse(std::string_view text);
    // The text of the document, in the current form, ending with a newline.
    std::string text() const;
};

}  // namespace widgethost::desktop
