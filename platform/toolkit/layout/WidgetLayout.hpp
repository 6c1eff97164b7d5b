#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/LayoutDirection.hpp"
#include "toolkit/layout/LayoutNode.hpp"
#include "toolkit/view/ResolvedView.hpp"
#include "toolkit/layout/TextMeasurer.hpp"

namespace toolkit {

// A resolved view laid out as a widget: the content within the host's content margins, the container
// background over the whole widget, and the widget URL. Frames are in widget coordinates (points from
// the widget's top-left corner, margins included). It keeps the tree its nodes point into alive.
struct WidgetLayout {
    std::shared_ptr<const ResolvedView> view;
    WidgetFamily family = WidgetFamily::systemSmall;
    LayoutDirection direction = LayoutDirection::leftToRight;
    Size size;
    EdgeInsets margins;
    double cornerRadius = 0;
    LayoutNode content;
    std::optional<LayoutNode> containerBackground;
    std::optional<std::string> widgetURL;
    // Laid out where private content must not show: privacy-sensitive texts are drawn redacted and
    // left out of the accessibility tree.
    bool redactPrivacySensitive = false;
};

// Lays `view` out for `family`: the content is proposed the content area and centred in it, as the
// host places widget content; the first container background in the tree fills the widget. Right to
// left, every frame is mirrored across the widget's middle, so that leading and trailing swap sides
// and horizontal stacks run from the right; what each frame holds is drawn unmirrored.
WidgetLayout layoutWidget(std::shared_ptr<const ResolvedView> view, WidgetFamily family, TextMeasurer& measurer,
                          LayoutDirection direction = LayoutDirection::leftToRight);

// Lays `view` out as a widget is laid out, on a tile of `size` with content `margins` and corners of
// `cornerRadius`: what a host shows that is not a widget, such as a control where its control centre
// holds it. Its family is the small one, which nothing of a tile reads.
WidgetLayout layoutTile(std::shared_ptr<const ResolvedView> view, Size size, EdgeInsets margins, double cornerRadius, TextMeasurer& measurer,
                        LayoutDirection direction = LayoutDirection::leftToRight);

}  // namespace toolkit
