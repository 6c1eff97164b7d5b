#include "toolkit/archive/Archive.hpp"

#include <array>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

namespace toolkit {

using nlohmann::json;

namespace {

constexpr const char* formatName = "toolkit-view";

// JSON nesting allowed while parsing: every view level is an object inside a "children" array, and
// a payload nests a few levels more (a gradient's stops). Anything deeper is refused while parsing.
constexpr int maxJSONDepth = 2 * ArchiveLimits::maxDepth + 16;

// Node type names, in the order of the alternatives of NodePayload.
constexpr std::array<const char*, std::variant_size_v<NodePayload>> typeNames = {
    "group", "stack", "spacer", "text", "image", "shape", "link", "label", "frame", "padding", "background", "font",
    "foregroundStyle", "lineLimit", "minimumScaleFactor", "layoutPriority", "alignmentGuide", "accessibilityElement",
    "accessibilityLabel", "accessibilityAddTraits", "privacySensitive", "widgetAccentable", "containerBackground",
    "widgetURL"};

// How many children a node of each type has; -1 for any number.
constexpr std::array<int, std::variant_size_v<NodePayload>> childCounts = {
    -1, -1, 0, 0, 0, 0, 1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1};

template <class E>
using Names = std::initializer_list<std::pair<E, const char*>>;

const Names<Axis> axisNames = {{Axis::horizontal, "horizontal"}, {Axis::vertical, "vertical"}};
const Names<HorizontalAlignment> horizontalNames = {
    {HorizontalAlignment::leading, "leading"}, {HorizontalAlignment::center, "center"}, {HorizontalAlignment::trailing, "trailing"}};
const Names<VerticalAlignment> verticalNames = {{VerticalAlignment::top, "top"},
                                                {VerticalAlignment::center, "center"},
                                                {VerticalAlignment::bottom, "bottom"},
                                                {VerticalAlignment::firstTextBaseline, "firstTextBaseline"}};
const Names<Color::Kind> colorKindNames = {
    {Color::Kind::rgb, "rgb"}, {Color::Kind::primary, "primary"}, {Color::Kind::secondary, "secondary"}};
const Names<TextStyle> textStyleNames = {
    {TextStyle::largeTitle, "largeTitle"}, {TextStyle::title, "title"},       {TextStyle::title2, "title2"},
    {TextStyle::title3, "title3"},         {TextStyle::headline, "headline"}, {TextStyle::body, "body"},
    {TextStyle::callout, "callout"},       {TextStyle::subheadline, "subheadline"}, {TextStyle::footnote, "footnote"},
    {TextStyle::caption, "caption"},       {TextStyle::caption2, "caption2"}};
const Names<Font::Kind> fontKindNames = {
    {Font::Kind::textStyle, "textStyle"}, {Font::Kind::system, "system"}, {Font::Kind::custom, "custom"}};
const Names<Font::Weight> weightNames = {
    {Font::Weight::ultraLight, "ultraLight"}, {Font::Weight::thin, "thin"},     {Font::Weight::light, "light"},
    {Font::Weight::regular, "regular"},       {Font::Weight::medium, "medium"}, {Font::Weight::semibold, "semibold"},
    {Font::Weight::bold, "bold"},             {Font::Weight::heavy, "heavy"},   {Font::Weight::black, "black"}};
const Names<Font::Design> designNames = {{Font::Design::standard, "default"},
                                         {Font::Design::serif, "serif"},
                                         {Font::Design::rounded, "rounded"},
                                         {Font::Design::monospaced, "monospaced"}};
const Names<node::Image::Source> imageSourceNames = {
    {node::Image::Source::systemSymbol, "systemSymbol"}, {node::Image::Source::resource, "resource"}};
const Names<node::Shape::Kind> shapeKindNames = {{node::Shape::Kind::rectangle, "rectangle"},
                                                 {node::Shape::Kind::circle, "circle"},
                                                 {node::Shape::Kind::containerRelative, "containerRelative"}};
const Names<node::Shape::Drawing> drawingNames = {
    {node::Shape::Drawing::fill, "fill"}, {node::Shape::Drawing::strokeBorder, "strokeBorder"}};
const Names<node::StrokeStyle::LineCap> capNames = {{node::StrokeStyle::LineCap::butt, "butt"},
                                                    {node::StrokeStyle::LineCap::round, "round"},
                                                    {node::StrokeStyle::LineCap::square, "square"}};
const Names<node::StrokeStyle::LineJoin> joinNames = {{node::StrokeStyle::LineJoin::miter, "miter"},
                                                      {node::StrokeStyle::LineJoin::round, "round"},
                                                      {node::StrokeStyle::LineJoin::bevel, "bevel"}};
const Names<AccessibilityChildBehavior> childBehaviorNames = {{AccessibilityChildBehavior::ignore, "ignore"},
                                                              {AccessibilityChildBehavior::combine, "combine"},
                                                              {AccessibilityChildBehavior::contain, "contain"}};

template <class E>
const char* nameOf(E value, const Names<E>& names) {
    for (const auto& [e, name] : names) {
        if (e == value) return name;
    }
    return "";
}

// ---- Writing ----

json length(double value) { return std::isinf(value) ? json("infinity") : json(value); }

void putOptional(json& out, const char* key, const std::optional<double>& value) {
    if (value) out[key] = length(*value);
}

json write(const Color& c) {
    json out{{"kind", nameOf(c.kind, colorKindNames)}, {"opacity", c.alpha}};
    if (c.kind == Color::Kind::rgb) {
        out["red"] = c.red;
        out["green"] = c.green;
        out["blue"] = c.blue;
    }
    return out;
}

json write(const UnitPoint& p) { return json::array({p.x, p.y}); }

json write(const ShapeStyle& style) {
    if (const auto* color = std::get_if<Color>(&style)) return json{{"color", write(*color)}};
    const auto& gradient = std::get<LinearGradient>(style);
    json stops = json::array();
    for (const auto& stop : gradient.gradient.stops) stops.push_back({{"color", write(stop.color)}, {"location", stop.location}});
    return json{{"linearGradient",
                 {{"stops", std::move(stops)}, {"startPoint", write(gradient.startPoint)}, {"endPoint", write(gradient.endPoint)}}}};
}

json write(const Alignment& a) {
    return json{{"horizontal", nameOf(a.horizontal, horizontalNames)}, {"vertical", nameOf(a.vertical, verticalNames)}};
}

json write(const Font& f) {
    json out{{"kind", nameOf(f.kind, fontKindNames)}, {"style", nameOf(f.style, textStyleNames)},
             {"design", nameOf(f.design, designNames)}};
    if (f.kind != Font::Kind::textStyle) out["size"] = f.size;
    if (f.kind == Font::Kind::custom) out["name"] = f.name;
    if (f.weightSet) out["weight"] = nameOf(f.fontWeight, weightNames);
    return out;
}

void writePayload(json&, const node::Group&) {}
void writePayload(json& out, const node::Stack& s) {
    out["axis"] = nameOf(s.axis, axisNames);
    if (s.axis == Axis::vertical) {
        out["alignment"] = nameOf(s.horizontal, horizontalNames);
    } else {
        out["alignment"] = nameOf(s.vertical, verticalNames);
    }
    putOptional(out, "spacing", s.spacing);
}
void writePayload(json& out, const node::Spacer& s) { putOptional(out, "minLength", s.minLength); }
void writePayload(json& out, const node::Text& t) { out["string"] = t.string; }
void writePayload(json& out, const node::Image& i) {
    out["source"] = nameOf(i.source, imageSourceNames);
    out["name"] = i.name;
    if (i.source == node::Image::Source::resource) out["bundle"] = i.bundle;
}
void writePayload(json& out, const node::Shape& s) {
    out["shape"] = nameOf(s.kind, shapeKindNames);
    out["drawing"] = nameOf(s.drawing, drawingNames);
    if (s.style) out["style"] = write(*s.style);
    if (s.drawing == node::Shape::Drawing::strokeBorder) {
        out["stroke"] = {{"lineWidth", s.stroke.lineWidth},
                         {"lineCap", nameOf(s.stroke.lineCap, capNames)},
                         {"lineJoin", nameOf(s.stroke.lineJoin, joinNames)},
                         {"miterLimit", s.stroke.miterLimit},
                         {"dash", s.stroke.dash},
                         {"dashPhase", s.stroke.dashPhase}};
    }
}
void writePayload(json& out, const node::Link& l) { out["destination"] = l.destination; }
void writePayload(json&, const node::Label&) {}
void writePayload(json& out, const node::Frame& f) {
    out["flexible"] = f.flexible;
    putOptional(out, "width", f.width);
    putOptional(out, "height", f.height);
    putOptional(out, "minWidth", f.minWidth);
    putOptional(out, "idealWidth", f.idealWidth);
    putOptional(out, "maxWidth", f.maxWidth);
    putOptional(out, "minHeight", f.minHeight);
    putOptional(out, "idealHeight", f.idealHeight);
    putOptional(out, "maxHeight", f.maxHeight);
    out["alignment"] = write(f.alignment);
}
void writePayload(json& out, const node::Padding& p) {
    out["insets"] = {{"top", p.insets.top}, {"leading", p.insets.leading}, {"bottom", p.insets.bottom}, {"trailing", p.insets.trailing}};
}
void writePayload(json& out, const node::Background& b) { out["alignment"] = write(b.alignment); }
void writePayload(json& out, const node::FontModifier& f) { out["font"] = write(f.font); }
void writePayload(json& out, const node::ForegroundStyle& f) { out["style"] = write(f.style); }
void writePayload(json& out, const node::LineLimit& l) {
    if (l.limit) out["limit"] = *l.limit;
}
void writePayload(json& out, const node::MinimumScaleFactor& m) { out["factor"] = m.factor; }
void writePayload(json& out, const node::LayoutPriority& l) { out["priority"] = l.priority; }
void writePayload(json& out, const node::AlignmentGuide& a) {
    out["guide"] = nameOf(a.guide, verticalNames);
    out["value"] = {{"widthFactor", a.value.widthFactor}, {"heightFactor", a.value.heightFactor}, {"offset", a.value.offset}};
}
void writePayload(json& out, const node::AccessibilityElement& a) { out["children"] = nameOf(a.children, childBehaviorNames); }
void writePayload(json& out, const node::AccessibilityLabel& a) { out["label"] = a.label; }
void writePayload(json& out, const node::AccessibilityAddTraits& a) { out["traits"] = a.traits.bits; }
void writePayload(json& out, const node::PrivacySensitive& p) { out["sensitive"] = p.sensitive; }
void writePayload(json& out, const node::WidgetAccentable& w) { out["accentable"] = w.accentable; }
void writePayload(json& out, const node::ContainerBackground& c) { out["alignment"] = write(c.alignment); }
void writePayload(json& out, const node::WidgetURL& w) { out["url"] = w.url; }

json writeNode(const ResolvedView& view) {
    json out{{"type", typeNames[view.payload.index()]}};
    std::visit([&](const auto& payload) { writePayload(out, payload); }, view.payload);
    if (!view.id.empty()) out["id"] = view.id;
    if (!view.children.empty()) {
        json children = json::array();
        for (const auto& child : view.children) children.push_back(writeNode(child));
        out["nodes"] = std::move(children);
    }
    return out;
}

// ---- Reading ----

class Reader {
public:
    ResolvedView node(const json& j, const std::string& path, int depth);

private:
    [[noreturn]] static void fail(const std::string& path, const std::string& message) {
        throw ArchiveError(path + ": " + message);
    }
    static const json& member(const json& object, const char* key, const std::string& path) {
        auto it = object.find(key);
        if (it == object.end()) fail(path, std::string("missing \"") + key + "\"");
        return *it;
    }
    static const json& object(const json& j, const std::string& path) {
        if (!j.is_object()) fail(path, "expected an object");
        return j;
    }
    static double number(const json& j, const std::string& path) {
        if (!j.is_number()) fail(path, "expected a number");
        double value = j.get<double>();
        if (!std::isfinite(value)) fail(path, "expected a finite number");
        return value;
    }
    static double number(const json& object, const char* key, const std::string& path) {
        return number(member(object, key, path), path + "." + key);
    }
    static double numberOr(const json& object, const char* key, const std::string& path, double fallback) {
        return object.contains(key) ? number(object, key, path) : fallback;
    }
    // A length: a finite number of at least 0, or "infinity" where an unbounded length is allowed.
    static std::optional<double> optionalLength(const json& object, const char* key, const std::string& path,
                                                bool allowInfinity) {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) return std::nullopt;
        std::string where = path + "." + key;
        if (allowInfinity && it->is_string() && it->get<std::string>() == "infinity") return infinity;
        double value = number(*it, where);
        if (value < 0) fail(where, "expected a length of at least 0");
        return value;
    }
    static std::string string(const json& object, const char* key, const std::string& path) {
        const json& j = member(object, key, path);
        if (!j.is_string()) fail(path + "." + key, "expected a string");
        return j.get<std::string>();
    }
    static bool boolean(const json& object, const char* key, const std::string& path) {
        const json& j = member(object, key, path);
        if (!j.is_boolean()) fail(path + "." + key, "expected true or false");
        return j.get<bool>();
    }
    template <class E>
    static E enumeration(const json& object, const char* key, const std::string& path, const Names<E>& names) {
        std::string text = string(object, key, path);
        for (const auto& [e, name] : names) {
            if (text == name) return e;
        }
        fail(path + "." + key, "unknown value \"" + text + "\"");
    }
    static Color color(const json& j, const std::string& path) {
        object(j, path);
        Color c;
        c.kind = enumeration(j, "kind", path, colorKindNames);
        c.alpha = number(j, "opacity", path);
        if (c.kind == Color::Kind::rgb) {
            c.red = number(j, "red", path);
            c.green = number(j, "green", path);
            c.blue = number(j, "blue", path);
        }
        return c;
    }
    static UnitPoint unitPoint(const json& j, const std::string& path) {
        if (!j.is_array() || j.size() != 2) fail(path, "expected [x, y]");
        return {number(j[0], path + "[0]"), number(j[1], path + "[1]")};
    }
    static ShapeStyle shapeStyle(const json& j, const std::string& path) {
        object(j, path);
        if (j.contains("color")) return color(j["color"], path + ".color");
        if (!j.contains("linearGradient")) fail(path, "expected \"color\" or \"linearGradient\"");
        const json& g = object(j["linearGradient"], path + ".linearGradient");
        std::string where = path + ".linearGradient";
        LinearGradient gradient;
        const json& stops = member(g, "stops", where);
        if (!stops.is_array() || stops.size() > 64) fail(where + ".stops", "expected an array of at most 64 stops");
        for (std::size_t i = 0; i < stops.size(); ++i) {
            std::string at = where + ".stops[" + std::to_string(i) + "]";
            object(stops[i], at);
            gradient.gradient.stops.push_back({color(member(stops[i], "color", at), at + ".color"), number(stops[i], "location", at)});
        }
        gradient.startPoint = unitPoint(member(g, "startPoint", where), where + ".startPoint");
        gradient.endPoint = unitPoint(member(g, "endPoint", where), where + ".endPoint");
        return gradient;
    }
    static Alignment alignment(const json& j, const std::string& path) {
        object(j, path);
        return {enumeration(j, "horizontal", path, horizontalNames), enumeration(j, "vertical", path, verticalNames)};
    }
    static Font font(const json& j, const std::string& path) {
        object(j, path);
        Font f;
        f.kind = enumeration(j, "kind", path, fontKindNames);
        f.style = enumeration(j, "style", path, textStyleNames);
        f.design = enumeration(j, "design", path, designNames);
        if (f.kind != Font::Kind::textStyle) {
            f.size = number(j, "size", path);
            if (f.size <= 0 || f.size > 1000) fail(path + ".size", "expected a size above 0 and at most 1000");
        }
        if (f.kind == Font::Kind::custom) f.name = string(j, "name", path);
        if (j.contains("weight")) {
            f.fontWeight = enumeration(j, "weight", path, weightNames);
            f.weightSet = true;
        }
        return f;
    }

    void read(const json&, const std::string&, node::Group&) {}
    void read(const json& j, const std::string& path, node::Stack& s) {
        s.axis = enumeration(j, "axis", path, axisNames);
        if (s.axis == Axis::vertical) {
            s.horizontal = enumeration(j, "alignment", path, horizontalNames);
        } else {
            s.vertical = enumeration(j, "alignment", path, verticalNames);
        }
        s.spacing = optionalLength(j, "spacing", path, false);
    }
    void read(const json& j, const std::string& path, node::Spacer& s) { s.minLength = optionalLength(j, "minLength", path, false); }
    void read(const json& j, const std::string& path, node::Text& t) { t.string = string(j, "string", path); }
    void read(const json& j, const std::string& path, node::Image& i) {
        i.source = enumeration(j, "source", path, imageSourceNames);
        i.name = string(j, "name", path);
        if (i.source == node::Image::Source::resource) i.bundle = string(j, "bundle", path);
    }
    void read(const json& j, const std::string& path, node::Shape& s) {
        s.kind = enumeration(j, "shape", path, shapeKindNames);
        s.drawing = enumeration(j, "drawing", path, drawingNames);
        if (j.contains("style")) s.style = shapeStyle(j["style"], path + ".style");
        if (s.drawing == node::Shape::Drawing::strokeBorder) {
            std::string where = path + ".stroke";
            const json& st = object(member(j, "stroke", path), where);
            s.stroke.lineWidth = number(st, "lineWidth", where);
            if (s.stroke.lineWidth < 0) fail(where + ".lineWidth", "expected a width of at least 0");
            s.stroke.lineCap = enumeration(st, "lineCap", where, capNames);
            s.stroke.lineJoin = enumeration(st, "lineJoin", where, joinNames);
            s.stroke.miterLimit = numberOr(st, "miterLimit", where, 10);
            s.stroke.dashPhase = numberOr(st, "dashPhase", where, 0);
            if (st.contains("dash")) {
                const json& dash = st["dash"];
                if (!dash.is_array() || dash.size() > 64) fail(where + ".dash", "expected an array of at most 64 lengths");
                for (std::size_t i = 0; i < dash.size(); ++i) {
                    double d = number(dash[i], where + ".dash[" + std::to_string(i) + "]");
                    if (d < 0) fail(where + ".dash", "expected lengths of at least 0");
                    s.stroke.dash.push_back(d);
                }
            }
        }
    }
    void read(const json& j, const std::string& path, node::Link& l) { l.destination = string(j, "destination", path); }
    void read(const json&, const std::string&, node::Label&) {}
    void read(const json& j, const std::string& path, node::Frame& f) {
        f.flexible = boolean(j, "flexible", path);
        f.width = optionalLength(j, "width", path, false);
        f.height = optionalLength(j, "height", path, false);
        f.minWidth = optionalLength(j, "minWidth", path, false);
        f.idealWidth = optionalLength(j, "idealWidth", path, false);
        f.maxWidth = optionalLength(j, "maxWidth", path, true);
        f.minHeight = optionalLength(j, "minHeight", path, false);
        f.idealHeight = optionalLength(j, "idealHeight", path, false);
        f.maxHeight = optionalLength(j, "maxHeight", path, true);
        f.alignment = alignment(member(j, "alignment", path), path + ".alignment");
    }
    void read(const json& j, const std::string& path, node::Padding& p) {
        std::string where = path + ".insets";
        const json& insets = object(member(j, "insets", path), where);
        p.insets = {number(insets, "top", where), number(insets, "leading", where), number(insets, "bottom", where),
                    number(insets, "trailing", where)};
    }
    void read(const json& j, const std::string& path, node::Background& b) {
        b.alignment = alignment(member(j, "alignment", path), path + ".alignment");
    }
    void read(const json& j, const std::string& path, node::FontModifier& f) { f.font = font(member(j, "font", path), path + ".font"); }
    void read(const json& j, const std::string& path, node::ForegroundStyle& f) {
        f.style = shapeStyle(member(j, "style", path), path + ".style");
    }
    void read(const json& j, const std::string& path, node::LineLimit& l) {
        if (!j.contains("limit") || j["limit"].is_null()) return;
        const json& limit = j["limit"];
        if (!limit.is_number_integer() || limit.get<long long>() < 1 || limit.get<long long>() > 1000) {
            fail(path + ".limit", "expected a whole number of lines from 1 to 1000");
        }
        l.limit = limit.get<int>();
    }
    void read(const json& j, const std::string& path, node::MinimumScaleFactor& m) {
        m.factor = number(j, "factor", path);
        if (m.factor <= 0 || m.factor > 1) fail(path + ".factor", "expected a factor above 0 and at most 1");
    }
    void read(const json& j, const std::string& path, node::LayoutPriority& l) { l.priority = number(j, "priority", path); }
    void read(const json& j, const std::string& path, node::AlignmentGuide& a) {
        a.guide = enumeration(j, "guide", path, verticalNames);
        std::string where = path + ".value";
        const json& v = object(member(j, "value", path), where);
        a.value = {number(v, "widthFactor", where), number(v, "heightFactor", where), number(v, "offset", where)};
    }
    void read(const json& j, const std::string& path, node::AccessibilityElement& a) {
        a.children = enumeration(j, "children", path, childBehaviorNames);
    }
    void read(const json& j, const std::string& path, node::AccessibilityLabel& a) { a.label = string(j, "label", path); }
    void read(const json& j, const std::string& path, node::AccessibilityAddTraits& a) {
        const json& traits = member(j, "traits", path);
        if (!traits.is_number_unsigned() || traits.get<unsigned long long>() > 0xffffffffULL) {
            fail(path + ".traits", "expected a set of trait flags");
        }
        a.traits.bits = traits.get<std::uint32_t>();
    }
    void read(const json& j, const std::string& path, node::PrivacySensitive& p) { p.sensitive = boolean(j, "sensitive", path); }
    void read(const json& j, const std::string& path, node::WidgetAccentable& w) { w.accentable = boolean(j, "accentable", path); }
    void read(const json& j, const std::string& path, node::ContainerBackground& c) {
        c.alignment = alignment(member(j, "alignment", path), path + ".alignment");
    }
    void read(const json& j, const std::string& path, node::WidgetURL& w) { w.url = string(j, "url", path); }

    template <std::size_t I = 0>
    void readPayload(std::size_t index, const json& j, const std::string& path, NodePayload& payload) {
        if constexpr (I < std::variant_size_v<NodePayload>) {
            if (index == I) {
                read(j, path, payload.emplace<I>());
                return;
            }
            readPayload<I + 1>(index, j, path, payload);
        }
    }

    std::size_t nodes_ = 0;
};

ResolvedView Reader::node(const json& j, const std::string& path, int depth) {
    if (depth > ArchiveLimits::maxDepth) {
        fail(path, "views nest deeper than " + std::to_string(ArchiveLimits::maxDepth) + " levels");
    }
    if (++nodes_ > ArchiveLimits::maxNodes) fail(path, "more than " + std::to_string(ArchiveLimits::maxNodes) + " nodes");
    object(j, path);
    const std::string type = string(j, "type", path);
    std::size_t index = 0;
    while (index < typeNames.size() && type != typeNames[index]) ++index;
    if (index == typeNames.size()) fail(path + ".type", "unknown node type \"" + type + "\"");

    ResolvedView view;
    readPayload(index, j, path, view.payload);
    if (j.contains("id")) view.id = string(j, "id", path);

    const json* children = nullptr;
    if (auto it = j.find("nodes"); it != j.end()) {
        if (!it->is_array()) fail(path + ".nodes", "expected an array");
        children = &*it;
    }
    const std::size_t count = children ? children->size() : 0;
    const int expected = childCounts[index];
    if (expected >= 0 && count != static_cast<std::size_t>(expected)) {
        fail(path, "a " + type + " node has " + std::to_string(expected) + " child node(s), not " + std::to_string(count));
    }
    view.children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        view.children.push_back(node((*children)[i], path + ".nodes[" + std::to_string(i) + "]", depth + 1));
    }
    return view;
}

// Whether the brackets of `text` nest deeper than `limit`, strings skipped; one linear pass made before
// parsing, so that no parser ever builds a tree deeper than the archive allows.
bool jsonNestingExceeds(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

const char* nodeTypeName(const NodePayload& payload) { return typeNames[payload.index()]; }

json archiveJSON(const ResolvedView& root) {
    return json{{"format", formatName}, {"version", ArchiveLimits::version}, {"root", writeNode(root)}};
}

std::string archive(const ResolvedView& root) { return archiveJSON(root).dump(-1, ' ', false, json::error_handler_t::replace); }

ResolvedView unarchiveJSON(const json& document) {
    if (!document.is_object()) throw ArchiveError("archive: expected a JSON object");
    auto format = document.find("format");
    if (format == document.end() || !format->is_string() || format->get<std::string>() != formatName) {
        throw ArchiveError(std::string("archive: not a \"") + formatName + "\" archive");
    }
    auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer() || version->get<long long>() != ArchiveLimits::version) {
        throw ArchiveError("archive: unsupported version (this host reads version " + std::to_string(ArchiveLimits::version) + ")");
    }
    auto root = document.find("root");
    if (root == document.end()) throw ArchiveError("archive: missing \"root\"");
    Reader reader;
    return reader.node(*root, "root", 1);
}

ResolvedView unarchive(std::string_view text) {
    if (text.size() > ArchiveLimits::maxBytes) {
        throw ArchiveError("archive: larger than " + std::to_string(ArchiveLimits::maxBytes) + " bytes");
    }
    if (jsonNestingExceeds(text, maxJSONDepth)) throw ArchiveError("archive: nested deeper than the archive allows");
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw ArchiveError(std::string("archive: malformed JSON: ") + e.what());
    }
    return unarchiveJSON(document);
}

}  // namespace toolkit
