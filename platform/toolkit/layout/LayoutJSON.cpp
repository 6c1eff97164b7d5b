/*
 * Turns a finished layout into a JSON tree, depth first, one object per node. Optional facts are
 * left out rather than written as null, so a reader must test for a key first. The widget overload
 * writes the widget-wide values and hands content and container background to the node overload.
 */
#include "toolkit/layout/LayoutJSON.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <nlohmann/json.hpp>

#include "toolkit/archive/Archive.hpp"

namespace toolkit {

using nlohmann::json;

// The node's view is read through a plain pointer, so the resolved tree must still be alive.
json layoutJSON(const LayoutNode& node) {
    json out{{"type", nodeTypeName(node.view->payload)},
             {"frame", {node.frame.x, node.frame.y, node.frame.width, node.frame.height}}};
    if (!node.view->id.empty()) out["id"] = node.view->id;
    if (const auto* text = node.view->as<node::Text>()) {
        out["text"] = text->string;
        if (node.text) out["scale"] = node.text->scale;
        if (node.lines) {
            out["lines"] = node.lines->count;
            out["truncated"] = node.lines->truncated;
            out["paragraphDirection"] = node.lines->rightToLeft ? "rightToLeft" : "leftToRight";
        }
    }
    if (const auto* link = node.view->as<node::Link>()) out["destination"] = link->destination;
    // Counted from the top of the node's frame, not the widget's: a frame at y 20 with baseline 12
    // has its baseline at widget y 32.
    if (node.firstBaseline) out["firstBaseline"] = *node.firstBaseline;
    if (!node.children.empty()) {
        json children = json::array();
        for (const auto& child : node.children) children.push_back(layoutJSON(child));
        out["children"] = std::move(children);
    }
    return out;
}

json layoutJSON(const WidgetLayout& layout) {
    json out{{"family", wire::name(layout.family)},
             {"layoutDirection", layout.direction == LayoutDirection::rightToLeft ? "rightToLeft" : "leftToRight"},
             {"size", {layout.size.width, layout.size.height}},
             {"margins", {layout.margins.top, layout.margins.leading, layout.margins.bottom, layout.margins.trailing}},
             {"cornerRadius", layout.cornerRadius},
             {"content", layoutJSON(layout.content)}};
    if (layout.widgetURL) out["widgetURL"] = *layout.widgetURL;
    if (layout.containerBackground) out["containerBackground"] = layoutJSON(*layout.containerBackground);
    return out;
}

}  // namespace toolkit
