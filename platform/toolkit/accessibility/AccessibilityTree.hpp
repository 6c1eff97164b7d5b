#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/view/Accessibility.hpp"
#include "toolkit/view/Geometry.hpp"
#include "toolkit/layout/WidgetLayout.hpp"

namespace toolkit {

// One element as assistive technology sees it.
struct AccessibilityNode {
    std::string label;
    AccessibilityTraits traits;
    Rect frame;                               // widget coordinates
    std::optional<std::string> destination;  // a link's URL

    friend bool operator==(const AccessibilityNode&, const AccessibilityNode&) = default;
};

// The elements of a laid-out widget in reading order. A text is an element of its own; a link is one
// element with the link trait, named by its label's texts; `accessibilityElement(children: ignore)`
// makes one element and hides the children, `combine` one element joining the children's texts with
// ", ", `contain` leaves them elements of their own. A label or traits given with
// `accessibilityLabel` / `accessibilityAddTraits` go to the first element formed beneath them.
// In a widget laid out with private content redacted, privacy-sensitive texts are not read: a text
// element of its own is left out, a combined element joins the other texts only.
std::vector<AccessibilityNode> accessibilityElements(const WidgetLayout& layout);

}  // namespace toolkit
