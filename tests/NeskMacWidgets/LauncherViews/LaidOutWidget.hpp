#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FakeTextMeasurer.hpp"
#include "toolkit/layout/LayoutNode.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/Toolkit.hpp"
#include "toolkit/layout/WidgetLayout.hpp"

// A view evaluated in an environment and laid out as a widget with the fake measurer, and what it draws,
// in drawing order, with the style each thing is drawn in.
struct Drawn {
    enum class What { text, image, fill, stroke };
    What what;
    std::string name;  // a text's string, an image's name
    toolkit::node::Shape::Kind shape = toolkit::node::Shape::Kind::rectangle;
    toolkit::ShapeStyle style;
    double lineWidth = 0;
    toolkit::Rect frame;
    const toolkit::LayoutNode* node = nullptr;
};

inline toolkit::EnvironmentValues environment(toolkit::WidgetFamily family, toolkit::ColorScheme scheme,
                                              toolkit::WidgetRenderingMode mode) {
    toolkit::EnvironmentValues values;
    values.widgetFamily = family;
    values.colorScheme = scheme;
    values.widgetRenderingMode = mode;
    return values;
}

class LaidOutWidget {
public:
    LaidOutWidget(const toolkit::View& view, const toolkit::EnvironmentValues& values, const toolkit::Localizer& localize = {})
        : layout(toolkit::layoutWidget(std::make_shared<toolkit::ResolvedView>(toolkit::resolve(view, values, localize)),
                                       values.widgetFamily, measurer)) {
        collect(layout.content, content);
        if (layout.containerBackground) collect(*layout.containerBackground, background);
    }

    // The drawn things of one kind, in order.
    std::vector<Drawn> all(Drawn::What what) const {
        std::vector<Drawn> found;
        for (const auto& d : content) {
            if (d.what == what) found.push_back(d);
        }
        return found;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> found;
        for (const auto& d : all(Drawn::What::text)) found.push_back(d.name);
        return found;
    }
    // The first node whose text is `text`; fails the test when there is none.
    const Drawn& text(const std::string& string) const {
        for (const auto& d : content) {
            if (d.what == Drawn::What::text && d.name == string) return d;
        }
        throw std::runtime_error("no text \"" + string + "\"");
    }
    // Frames of the nodes of payload T in the content, in order.
    template <class T>
    std::vector<toolkit::Rect> frames() const {
        std::vector<toolkit::Rect> found;
        framesOf<T>(layout.content, found);
        return found;
    }

    FakeTextMeasurer measurer;
    toolkit::WidgetLayout layout;
    std::vector<Drawn> content;
    std::vector<Drawn> background;  // the container background

private:
    static void collect(const toolkit::LayoutNode& node, std::vector<Drawn>& out) {
        using namespace toolkit;
        if (const auto* text = node.view->as<node::Text>()) {
            out.push_back({Drawn::What::text, text->string, {}, node.style.foreground, 0, node.frame, &node});
        } else if (const auto* image = node.view->as<node::Image>()) {
            out.push_back({Drawn::What::image, image->name, {}, node.style.foreground, 0, node.frame, &node});
        } else if (const auto* shape = node.view->as<node::Shape>()) {
            const bool stroked = shape->drawing == node::Shape::Drawing::strokeBorder;
            out.push_back({stroked ? Drawn::What::stroke : Drawn::What::fill, {}, shape->kind,
                           shape->style.value_or(node.style.foreground), stroked ? shape->stroke.lineWidth : 0, node.frame, &node});
        }
        for (const auto& child : node.children) collect(child, out);
    }
    template <class T>
    static void framesOf(const toolkit::LayoutNode& node, std::vector<toolkit::Rect>& out) {
        if (node.view->is<T>()) out.push_back(node.frame);
        for (const auto& child : node.children) framesOf<T>(child, out);
    }
};
