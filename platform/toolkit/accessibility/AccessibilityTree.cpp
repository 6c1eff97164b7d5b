/*
 * Turns a laid-out widget into a flat list of accessibility elements by walking its nodes depth
 * first. Labels and traits met on the way down are carried in a Pending until an element is
 * emitted, which uses them up. Links and combined elements gather the texts beneath them instead
 * of walking on.
 */
#include "toolkit/accessibility/AccessibilityTree.hpp"

namespace toolkit {

namespace {

// Passed by value down the walk, so a branch can add to its copy without changing what its
// siblings get.
struct Pending {
    std::optional<std::string> label;
    AccessibilityTraits traits;
};

// Whether a text is hidden from assistive technology, as it is from sight.
bool hidden(const LayoutNode& node, bool redacted) { return redacted && node.style.privacySensitive; }

// A label replaces all texts beneath it, so the search stops there.
void collectTexts(const LayoutNode& node, bool redacted, std::vector<std::string>& texts) {
    if (const auto* label = node.view->as<node::AccessibilityLabel>()) {
        texts.push_back(label->label);
        return;
    }
    if (const auto* text = node.view->as<node::Text>()) {
        if (!text->string.empty() && !hidden(node, redacted)) texts.push_back(text->string);
        return;
    }
    for (const auto& child : node.children) collectTexts(child, redacted, texts);
}

std::string joined(const LayoutNode& node, bool redacted) {
    std::vector<std::string> texts;
    collectTexts(node, redacted, texts);
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) out += ", ";
        out += t;
    }
    return out;
}

void walk(const LayoutNode& node, Pending pending, bool redacted, std::vector<AccessibilityNode>& out) {
    const ResolvedView& view = *node.view;
    auto emit = [&](std::string label, AccessibilityTraits traits, std::optional<std::string> destination = std::nullopt) {
        out.push_back({pending.label.value_or(std::move(label)), traits | pending.traits, node.frame, std::move(destination)});
    };
    if (const auto* label = view.as<node::AccessibilityLabel>()) {
        // The outermost label wins, while traits from nested modifiers add up.
        if (!pending.label) pending.label = label->label;
    } else if (const auto* traits = view.as<node::AccessibilityAddTraits>()) {
        pending.traits = pending.traits | traits->traits;
    } else if (const auto* element = view.as<node::AccessibilityElement>()) {
        if (element->children != AccessibilityChildBehavior::contain) {
            emit(element->children == AccessibilityChildBehavior::combine ? joined(node, redacted) : std::string(), {});
            return;
        }
    } else if (const auto* link = view.as<node::Link>()) {
        emit(joined(node, redacted), AccessibilityTraits::isLink, link->destination);
        return;
    } else if (const auto* text = view.as<node::Text>()) {
        if (!hidden(node, redacted)) emit(text->string, AccessibilityTraits::isStaticText);
        return;
    } else if (view.is<node::Image>() && pending.label) {
        emit({}, AccessibilityTraits::isImage);
        return;
    } else if (view.is<node::Background>() && node.children.size() == 2) {
        walk(node.children[0], pending, redacted, out);  // what is drawn behind is not read
        return;
    }
    const std::size_t before = out.size();
    for (const auto& child : node.children) {
        // The first child to emit anything takes the pending label and traits; later ones start
        // empty. With the label "Total" on a stack of a spacer and the texts "3" and "4", the
        // spacer emits nothing, "3" is read as "Total" and "4" as itself.
        walk(child, out.size() == before ? pending : Pending{}, redacted, out);
    }
}

}  // namespace

std::vector<AccessibilityNode> accessibilityElements(const WidgetLayout& layout) {
    std::vector<AccessibilityNode> out;
    walk(layout.content, {}, layout.redactPrivacySensitive, out);
    return out;
}

}  // namespace toolkit
