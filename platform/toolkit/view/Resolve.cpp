/*
 * Turns a view description into the plain resolved tree by a depth-first walk. Each composite is
 * replaced by what its body returns, and each pending text is looked up and stored in its node.
 */
#include "toolkit/view/Resolve.hpp"

namespace toolkit {

namespace {

// Deeper than any sensible description; a composite nesting itself forever stops here.
constexpr int maxResolveDepth = 512;

// Modifiers and composite bodies each cost a level, as children do, so a long modifier chain also
// counts towards the limit.
ResolvedView resolveNode(const View& view, const Localizer& localize, int depth) {
    if (depth > maxResolveDepth) {
        throw ResolveError("view description nests deeper than " + std::to_string(maxResolveDepth) + " levels");
    }
    const ViewSource& source = view.source();
    if (source.body) {
        ResolvedView resolved = resolveNode(source.body(), localize, depth + 1);
        // An identity set on the composite from outside wins over the one its body returned; an
        // empty one leaves the body's in place.
        if (!source.id.empty()) resolved.id = source.id;
        return resolved;
    }
    ResolvedView resolved;
    resolved.payload = source.payload;
    resolved.id = source.id;
    if (source.text) {
        std::string string = resolveText(*source.text, localize);
        if (auto* text = std::get_if<node::Text>(&resolved.payload)) {
            text->string = std::move(string);
        } else if (auto* label = std::get_if<node::AccessibilityLabel>(&resolved.payload)) {
            label->label = std::move(string);
        }
    }
    resolved.children.reserve(source.children.size());
    for (const View& child : source.children) {
        resolved.children.push_back(resolveNode(child, localize, depth + 1));
    }
    return resolved;
}

}  // namespace

std::string resolveText(const TextContent& content, const Localizer& localize) {
    if (content.kind == TextContent::Kind::verbatim) return content.string;
    std::string looked = localize ? localize(content.string) : content.string;
    if (content.kind == TextContent::Kind::format) {
        const std::string digits = std::to_string(content.argument);
        // Only the first placeholder found is replaced: "%lld items" with 3 becomes "3 items". The
        // positional form is tried second, and a text with neither is returned as it is.
        for (std::string_view placeholder : {"%lld", "%1$lld"}) {
            if (auto at = looked.find(placeholder); at != std::string::npos) {
                looked.replace(at, placeholder.size(), digits);
                break;
            }
        }
    }
    return looked;
}

ResolvedView resolve(const View& view, const EnvironmentValues& environment, const Localizer& localize) {
    // Must stay alive until the walk returns, since composite bodies run during it.
    EnvironmentScope scope(environment);
    return resolveNode(view, localize, 0);
}

}  // namespace toolkit
