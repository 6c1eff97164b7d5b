/*
 * Writes a resolved view tree as versioned JSON text and reads it back. One compile-time table
 * ties each payload type to its archive name and child count, and both directions use it, as they
 * share the tables of enumerator names. Writing visits a node's payload, then recurses into its
 * children. Reading checks the text's size and nesting, parses it, checks format and version, then
 * rebuilds the tree from the root. Refused input throws an ArchiveError naming the place in the
 * document, which the public functions turn into a Failure.
 */
#include "toolkit/archive/Archive.hpp"
#include "toolkit/archive/JSONNesting.hpp"
#include "toolkit/archive/JSONWriter.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

namespace toolkit {

using nlohmann::json;

namespace {

// What the reader throws, deep in a document, for input it refuses; the public readers turn it into a
// failure.
struct ArchiveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Written as "format" and compared exactly when reading, so a change here makes existing archives
// unreadable.
constexpr const char* formatName = "toolkit-view";

// JSON nesting allowed while parsing: every view level is an object inside a "children" array, and
// a payload nests a few levels more (a gradient's stops). Anything deeper is refused while parsing.
constexpr int maxJSONDepth = 2 * ArchiveLimits::maxDepth + 16;

// What the archive calls a node type, and how many child nodes a node of it has (-1: any number).
struct NodeKind {
    // The value of "type" in the archive. The reader finds a node's type by this text, so renaming
    // one breaks archives written with the former name.
    const char* name;
    // Enforced when reading only: the writer emits whatever children a view holds.
    int children;
};

// One for every alternative of NodePayload: a node type without one does not compile.
template <class Node>
constexpr NodeKind kindOf = Node::noArchiveNameGiven;
// The order of these specializations has no effect, because the table below is built in the
// variant's own order.
template <> constexpr NodeKind kindOf<node::Group>{"group", -1};
template <> constexpr NodeKind kindOf<node::Stack>{"stack", -1};
template <> constexpr NodeKind kindOf<node::Spacer>{"spacer", 0};
template <> constexpr NodeKind kindOf<node::Text>{"text", 0};
template <> constexpr NodeKind kindOf<node::Image>{"image", 0};
template <> constexpr NodeKind kindOf<node::Shape>{"shape", 0};
template <> constexpr NodeKind kindOf<node::Link>{"link", 1};
template <> constexpr NodeKind kindOf<node::Label>{"label", 2};
template <> constexpr NodeKind kindOf<node::Frame>{"frame", 1};
template <> constexpr NodeKind kindOf<node::Padding>{"padding", 1};
// The order of the two children carries meaning: the accessibility walk reads the first and leaves
// out the second. Writer and reader both keep the order.
template <> constexpr NodeKind kindOf<node::Background>{"background", 2};
template <> constexpr NodeKind kindOf<node::FontModifier>{"font", 1};
template <> constexpr NodeKind kindOf<node::ForegroundStyle>{"foregroundStyle", 1};
template <> constexpr NodeKind kindOf<node::LineLimit>{"lineLimit", 1};
template <> constexpr NodeKind kindOf<node::MinimumScaleFactor>{"minimumScaleFactor", 1};
template <> constexpr NodeKind kindOf<node::LayoutPriority>{"layoutPriority", 1};
template <> constexpr NodeKind kindOf<node::AlignmentGuide>{"alignmentGuide", 1};
template <> constexpr NodeKind kindOf<node::AccessibilityElement>{"accessibilityElement", 1};
template <> constexpr NodeKind kindOf<node::AccessibilityLabel>{"accessibilityLabel", 1};
template <> constexpr NodeKind kindOf<node::AccessibilityAddTraits>{"accessibilityAddTraits", 1};
template <> constexpr NodeKind kindOf<node::PrivacySensitive>{"privacySensitive", 1};
template <> constexpr NodeKind kindOf<node::WidgetAccentable>{"widgetAccentable", 1};
template <> constexpr NodeKind kindOf<node::ContainerBackground>{"containerBackground", 2};
template <> constexpr NodeKind kindOf<node::WidgetURL>{"widgetURL", 1};

// The kinds in the order of NodePayload's alternatives, so that a payload's index finds its kind.
template <std::size_t... I>
constexpr std::array<NodeKind, sizeof...(I)> kindsInPayloadOrder(std::index_sequence<I...>) {
    // Alternative 0 gives element 0, and so on, so reordering NodePayload reorders the table with
    // it. Archives are unaffected, since they hold names and not indexes.
    return {kindOf<std::variant_alternative_t<I, NodePayload>>...};
}
// Used in both directions: the writer goes from a payload's index to its name, and the reader
// searches for a name, whose position is then the index of the alternative to create.
constexpr auto nodeKinds = kindsInPayloadOrder(std::make_index_sequence<std::variant_size_v<NodePayload>>{});

// Compares each pair once, since j starts at i + 1. One side must be a string_view: comparing two
// const char* would compare addresses, not characters.
constexpr bool namesAreDistinct() {
    for (std::size_t i = 0; i < nodeKinds.size(); ++i)
        for (std::size_t j = i + 1; j < nodeKinds.size(); ++j)
            if (std::string_view(nodeKinds[i].name) == nodeKinds[j].name) return false;
    return true;
}
// The reader stops at the first name that matches, so a node of the later type would be read back
// as the earlier one.
static_assert(namesAreDistinct(), "two node types share an archive name");

// An initializer_list only refers to its array of pairs. For these namespace-scope constants the
// array lives as long as the list; a Names built inside a function and returned would dangle.
template <class E>
using Names = std::initializer_list<std::pair<E, const char*>>;

// Each of these tables serves both directions: nameOf() searches by value when writing,
// Reader::enumeration() by text when reading. A new enumerator needs its pair here before it can
// be archived, and changing a text changes the format.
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
// Here the archive name differs from the enumerator: "default" is a C++ keyword and cannot name
// one.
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

// Searches from the front, which is cheap with at most eleven pairs in a table. The result points
// to a string literal, so it stays valid for the life of the program.
template <class E>
const char* nameOf(E value, const Names<E>& names) {
    for (const auto& [e, name] : names) {
        if (e == value) return name;
    }
    return "";
}

// ---- Writing ----
// Archives are written straight as text: a widget's archive is written once per entry and sent at once.

class Writer {
public:
    // Every method appends to this one output, so the order of calls is the order of the members
    // in the archive, and each begin needs its end.
    JSONWriter out;

    // JSON has no number for infinity, so an unbounded length is written as a string. The reader
    // accepts that string only for a frame's maxWidth and maxHeight.
    void length(double value) {
        if (std::isinf(value)) out.string("infinity");
        else out.number(value);
    }
    // An unset length writes no key, and the reader takes a missing key as unset. A length of 0 is
    // set and is written, so a stack with spacing 0 stays distinct from one with no spacing given.
    void optionalLength(const char* key, const std::optional<double>& value) {
        if (!value) return;
        out.key(key);
        length(*value);
    }
    // Without this overload a const char* would pick the bool one: pointer to bool is a standard
    // conversion and ranks above building a std::string, so names would be written as true.
    void field(const char* key, const char* text) { out.key(key), out.string(text); }
    void field(const char* key, const std::string& text) { out.key(key), out.string(text); }
    // An int argument would be ambiguous between this overload and the bool one, so whole numbers
    // go through out.integer() directly.
    void field(const char* key, double value) { out.key(key), out.number(value); }
    void field(const char* key, bool value) { out.key(key), out.boolean(value); }

    // The components belong to rgb alone; primary and secondary have just a kind and an opacity.
    // Reader::color() asks for them under the same condition, so the two must change together.
    void write(const Color& c) {
        out.beginObject();
        field("kind", nameOf(c.kind, colorKindNames));
        field("opacity", c.alpha);
        if (c.kind == Color::Kind::rgb) {
            field("red", c.red);
            field("green", c.green);
            field("blue", c.blue);
        }
        out.endObject();
    }
    void write(const UnitPoint& p) {
        out.beginArray();
        out.number(p.x);
        out.number(p.y);
        out.endArray();
    }
    // The object's single key tells the reader which alternative it holds. A style that is neither
    // a colour nor a linear gradient would make std::get throw.
    void write(const ShapeStyle& style) {
        out.beginObject();
        if (const auto* color = std::get_if<Color>(&style)) {
            out.key("color");
            write(*color);
        } else {
            const auto& gradient = std::get<LinearGradient>(style);
            out.key("linearGradient");
            out.beginObject();
            out.key("stops");
            out.beginArray();
            for (const auto& stop : gradient.gradient.stops) {
                out.beginObject();
                out.key("color");
                write(stop.color);
                field("location", stop.location);
                out.endObject();
            }
            out.endArray();
            out.key("startPoint");
            write(gradient.startPoint);
            out.key("endPoint");
            write(gradient.endPoint);
            out.endObject();
        }
        out.endObject();
    }
    void write(const Alignment& a) {
        out.beginObject();
        field("horizontal", nameOf(a.horizontal, horizontalNames));
        field("vertical", nameOf(a.vertical, verticalNames));
        out.endObject();
    }
    // Style and design are written for every kind, because the reader requires both. A custom font
    // with no weight set thus has kind, style, design, size and name, while a text style has no
    // size. Leaving out an unset weight lets weightSet survive the round trip.
    void write(const Font& f) {
        out.beginObject();
        field("kind", nameOf(f.kind, fontKindNames));
        field("style", nameOf(f.style, textStyleNames));
        field("design", nameOf(f.design, designNames));
        if (f.kind != Font::Kind::textStyle) field("size", f.size);
        if (f.kind == Font::Kind::custom) field("name", f.name);
        if (f.weightSet) field("weight", nameOf(f.fontWeight, weightNames));
        out.endObject();
    }
    template <class T>
    void member(const char* key, const T& value) {
        out.key(key);
        write(value);
    }

    // std::visit in node() picks the overload for the payload's type, and a type without one does
    // not compile. The members go into the node's own object, beside "type", "id" and "nodes", so
    // a payload must not use those keys.
    void payload(const node::Group&) {}
    void payload(const node::Stack& s) {
        field("axis", nameOf(s.axis, axisNames));
        // Only the alignment across the axis is kept: a vertical stack writes its horizontal one,
        // a horizontal stack its vertical one. The name "center" occurs in both tables, so the
        // reader needs the axis to interpret it.
        field("alignment", s.axis == Axis::vertical ? nameOf(s.horizontal, horizontalNames) : nameOf(s.vertical, verticalNames));
        optionalLength("spacing", s.spacing);
    }
    void payload(const node::Spacer& s) { optionalLength("minLength", s.minLength); }
    void payload(const node::Text& t) { field("string", t.string); }
    void payload(const node::Image& i) {
        field("source", nameOf(i.source, imageSourceNames));
        field("name", i.name);
        // The bundle is written for a resource only; the reader asks for it under the same
        // condition.
        if (i.source == node::Image::Source::resource) field("bundle", i.bundle);
    }
    void payload(const node::Shape& s) {
        field("shape", nameOf(s.kind, shapeKindNames));
        field("drawing", nameOf(s.drawing, drawingNames));
        if (s.style) member("style", *s.style);
        // A fill drops its stroke settings, so a filled shape read back has the defaults of its
        // stroke member.
        if (s.drawing == node::Shape::Drawing::strokeBorder) {
            out.key("stroke");
            out.beginObject();
            field("lineWidth", s.stroke.lineWidth);
            field("lineCap", nameOf(s.stroke.lineCap, capNames));
            field("lineJoin", nameOf(s.stroke.lineJoin, joinNames));
            field("miterLimit", s.stroke.miterLimit);
            out.key("dash");
            out.beginArray();
            for (double length : s.stroke.dash) out.number(length);
            out.endArray();
            field("dashPhase", s.stroke.dashPhase);
            out.endObject();
        }
    }
    void payload(const node::Link& l) { field("destination", l.destination); }
    void payload(const node::Label&) {}
    void payload(const node::Frame& f) {
        // The eight lengths below are each written when set, whatever this flag says, so both
        // forms of frame use the same keys.
        field("flexible", f.flexible);
        optionalLength("width", f.width);
        optionalLength("height", f.height);
        optionalLength("minWidth", f.minWidth);
        optionalLength("idealWidth", f.idealWidth);
        optionalLength("maxWidth", f.maxWidth);
        optionalLength("minHeight", f.minHeight);
        optionalLength("idealHeight", f.idealHeight);
        optionalLength("maxHeight", f.maxHeight);
        member("alignment", f.alignment);
    }
    void payload(const node::Padding& p) {
        out.key("insets");
        out.beginObject();
        field("top", p.insets.top);
        field("leading", p.insets.leading);
        field("bottom", p.insets.bottom);
        field("trailing", p.insets.trailing);
        out.endObject();
    }
    void payload(const node::Background& b) { member("alignment", b.alignment); }
    void payload(const node::FontModifier& f) { member("font", f.font); }
    void payload(const node::ForegroundStyle& f) { member("style", f.style); }
    void payload(const node::LineLimit& l) {
        // No limit is expressed by leaving the key out; the reader also accepts null for it.
        if (l.limit) out.key("limit"), out.integer(*l.limit);
    }
    void payload(const node::MinimumScaleFactor& m) { field("factor", m.factor); }
    void payload(const node::LayoutPriority& l) { field("priority", l.priority); }
    void payload(const node::AlignmentGuide& a) {
        field("guide", nameOf(a.guide, verticalNames));
        out.key("value");
        out.beginObject();
        field("widthFactor", a.value.widthFactor);
        field("heightFactor", a.value.heightFactor);
        field("offset", a.value.offset);
        out.endObject();
    }
    // "children" holds the name of a behaviour here. The child views themselves are under "nodes",
    // so the two keys do not clash.
    void payload(const node::AccessibilityElement& a) { field("children", nameOf(a.children, childBehaviorNames)); }
    void payload(const node::AccessibilityLabel& a) { field("label", a.label); }
    // The set is written as its raw bits, so the bit value of each trait is part of the format:
    // renumbering the flags would change what existing archives mean.
    void payload(const node::AccessibilityAddTraits& a) { out.key("traits"), out.unsignedInteger(a.traits.bits); }
    void payload(const node::PrivacySensitive& p) { field("sensitive", p.sensitive); }
    void payload(const node::WidgetAccentable& w) { field("accentable", w.accentable); }
    void payload(const node::ContainerBackground& c) { member("alignment", c.alignment); }
    void payload(const node::WidgetURL& w) { field("url", w.url); }

    // Recurses once for each level of the tree and checks no limits; those are applied when
    // reading. A link around the text "Hi" gives an object of type "link" with its destination and
    // a "nodes" array holding one object of type "text" with string "Hi". An empty id and an empty
    // child list write no key.
    void node(const ResolvedView& view) {
        out.beginObject();
        field("type", nodeKinds[view.payload.index()].name);
        std::visit([&](const auto& p) { payload(p); }, view.payload);
        if (!view.id.empty()) field("id", view.id);
        if (!view.children.empty()) {
            out.key("nodes");
            out.beginArray();
            for (const auto& child : view.children) node(child);
            out.endArray();
        }
        out.endObject();
    }
};

// ---- Reading ----

class Reader {
public:
    // Builds the view described by j and everything beneath it, or throws ArchiveError. The path,
    // such as root.nodes[0].nodes[2], serves the messages only; depth is 1 for the root.
    ResolvedView node(const json& j, const std::string& path, int depth);

private:
    // Being noreturn, it can end a function that must return a value, as in enumeration().
    [[noreturn]] static void fail(const std::string& path, const std::string& message) {
        throw ArchiveError(path + ": " + message);
    }
    // The result refers into the document and must not outlive it. A key holding null counts as
    // present, and the caller's type check then refuses it.
    static const json& member(const json& object, const char* key, const std::string& path) {
        auto it = object.find(key);
        if (it == object.end()) fail(path, std::string("missing \"") + key + "\"");
        return *it;
    }
    // Has to come before operator[] on the value: on anything but an object that would throw the
    // JSON library's own exception, which refusalAsFailure() does not catch. Returning j lets the
    // check wrap a call to member().
    static const json& object(const json& j, const std::string& path) {
        if (!j.is_object()) fail(path, "expected an object");
        return j;
    }
    // Integers and floating-point numbers are both accepted, so 3 and 3.0 read the same. JSON text
    // cannot express NaN or infinity, but a document built in memory can hold them, hence the test
    // for finite values.
    static double number(const json& j, const std::string& path) {
        if (!j.is_number()) fail(path, "expected a number");
        double value = j.get<double>();
        if (!std::isfinite(value)) fail(path, "expected a finite number");
        return value;
    }
    static double number(const json& object, const char* key, const std::string& path) {
        return number(member(object, key, path), path + "." + key);
    }
    // The fallback covers a missing key only; a null or a string under the key is still refused.
    static double numberOr(const json& object, const char* key, const std::string& path, double fallback) {
        return object.contains(key) ? number(object, key, path) : fallback;
    }
    // A length: a finite number of at least 0, or "infinity" where an unbounded length is allowed.
    static std::optional<double> optionalLength(const json& object, const char* key, const std::string& path,
                                                bool allowInfinity) {
        auto it = object.find(key);
        // A missing key and null both mean unset, which differs from a length of 0.
        if (it == object.end() || it->is_null()) return std::nullopt;
        std::string where = path + "." + key;
        // Where infinity is not allowed, the string falls through to number() and is refused as
        // not being a number.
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
    // Matching is exact, including case, and an unknown name has no default: it refuses the whole
    // archive. The message gives the text that was found.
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
        // Components given for another kind are ignored, and those members keep their defaults.
        if (c.kind == Color::Kind::rgb) {
            c.red = number(j, "red", path);
            c.green = number(j, "green", path);
            c.blue = number(j, "blue", path);
        }
        return c;
    }
    static UnitPoint unitPoint(const json& j, const std::string& path) {
        // The length is checked first so that j[0] and j[1] exist below; [0.5, 1] gives x 0.5 and
        // y 1.
        if (!j.is_array() || j.size() != 2) fail(path, "expected [x, y]");
        return {number(j[0], path + "[0]"), number(j[1], path + "[1]")};
    }
    static ShapeStyle shapeStyle(const json& j, const std::string& path) {
        object(j, path);
        // The colour is tried first, so in a style with both keys the gradient is not read.
        if (j.contains("color")) return color(j["color"], path + ".color");
        if (!j.contains("linearGradient")) fail(path, "expected \"color\" or \"linearGradient\"");
        const json& g = object(j["linearGradient"], path + ".linearGradient");
        std::string where = path + ".linearGradient";
        LinearGradient gradient;
        const json& stops = member(g, "stops", where);
        // The limit on nodes does not count stops, so a gradient needs its own bound: 64 stops
        // pass, 65 are refused. An empty array passes.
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
            // A size of 1000 passes; 0 and 1000.5 are refused.
            if (f.size <= 0 || f.size > 1000) fail(path + ".size", "expected a size above 0 and at most 1000");
        }
        if (f.kind == Font::Kind::custom) f.name = string(j, "name", path);
        if (j.contains("weight")) {
            f.fontWeight = enumeration(j, "weight", path, weightNames);
            // Set even when the weight read is "regular", which keeps a weight given explicitly
            // apart from none given.
            f.weightSet = true;
        }
        return f;
    }

    // These overloads mirror Writer's payload overloads, and each must accept the keys its partner
    // writes. The payload passed in is freshly constructed, so a member not assigned here keeps
    // its default. Keys that are not asked for are ignored without an error.
    void read(const json&, const std::string&, node::Group&) {}
    void read(const json& j, const std::string& path, node::Stack& s) {
        s.axis = enumeration(j, "axis", path, axisNames);
        // The axis has to be read first, because it decides which name table the alignment is
        // looked up in.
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
            // For a strokeBorder the stroke object is required. Within it the width, cap and join
            // are required too, while the miter limit, dash phase and dash may be missing.
            const json& st = object(member(j, "stroke", path), where);
            s.stroke.lineWidth = number(st, "lineWidth", where);
            if (s.stroke.lineWidth < 0) fail(where + ".lineWidth", "expected a width of at least 0");
            s.stroke.lineCap = enumeration(st, "lineCap", where, capNames);
            s.stroke.lineJoin = enumeration(st, "lineJoin", where, joinNames);
            s.stroke.miterLimit = numberOr(st, "miterLimit", where, 10);
            s.stroke.dashPhase = numberOr(st, "dashPhase", where, 0);
            if (st.contains("dash")) {
                const json& dash = st["dash"];
                // Like the stops of a gradient, dash lengths are not counted as nodes, so they are
                // bounded here.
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
        // Infinity is accepted for the two maximums alone, where it lets the frame grow without
        // bound; the minimum, ideal and fixed lengths must be finite.
        f.maxWidth = optionalLength(j, "maxWidth", path, true);
        f.minHeight = optionalLength(j, "minHeight", path, false);
        f.idealHeight = optionalLength(j, "idealHeight", path, false);
        f.maxHeight = optionalLength(j, "maxHeight", path, true);
        f.alignment = alignment(member(j, "alignment", path), path + ".alignment");
    }
    void read(const json& j, const std::string& path, node::Padding& p) {
        std::string where = path + ".insets";
        const json& insets = object(member(j, "insets", path), where);
        // The values are positional, so their order has to match the order of the members of
        // insets.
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
        // A value such as 2.0 is stored as floating point and refused. An unsigned value too large
        // for long long converts to a negative one and fails the first comparison, so the
        // conversion to int below only sees 1 to 1000.
        if (!limit.is_number_integer() || limit.get<long long>() < 1 || limit.get<long long>() > 1000) {
            fail(path + ".limit", "expected a whole number of lines from 1 to 1000");
        }
        l.limit = limit.get<int>();
    }
    void read(const json& j, const std::string& path, node::MinimumScaleFactor& m) {
        m.factor = number(j, "factor", path);
        // 1 passes and leaves texts at full size; 0 is refused.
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
        // The parser stores non-negative whole numbers as unsigned, so -1 and 4.0 are refused by
        // the type test. The upper bound is the largest 32-bit value, so the conversion below
        // loses no bits.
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

    // Turns an index known at run time into the compile-time one that emplace needs, by trying I =
    // 0, 1, 2 and so on. For index 2, the first two instances pass the call on and the third
    // creates the payload. An index past the last alternative leaves the payload as it was; node()
    // refuses unknown types before calling this.
    template <std::size_t I = 0>
    void readPayload(std::size_t index, const json& j, const std::string& path, NodePayload& payload) {
        if constexpr (I < std::variant_size_v<NodePayload>) {
            if (index == I) {
                // emplace() returns a reference to the new payload, and its type selects the read
                // overload.
                read(j, path, payload.emplace<I>());
                return;
            }
            readPayload<I + 1>(index, j, path, payload);
        }
    }

    // Counts the nodes of the whole tree, across all levels, so a Reader serves one document;
    // readArchive() makes a new one for each.
    std::size_t nodes_ = 0;
};

ResolvedView Reader::node(const json& j, const std::string& path, int depth) {
    // A tree of exactly maxDepth levels passes. The test comes before the node is examined, and it
    // also bounds the recursion for documents that come in through unarchiveJSON().
    if (depth > ArchiveLimits::maxDepth) {
        fail(path, "views nest deeper than " + std::to_string(ArchiveLimits::maxDepth) + " levels");
    }
    // Counted before the comparison, so node number maxNodes passes and the next is refused before
    // its members are read.
    if (++nodes_ > ArchiveLimits::maxNodes) fail(path, "more than " + std::to_string(ArchiveLimits::maxNodes) + " nodes");
    object(j, path);
    const std::string type = string(j, "type", path);
    // The position at which the name is found is also the index of the payload's alternative; the
    // table's size means that none matched.
    std::size_t index = 0;
    while (index < nodeKinds.size() && type != nodeKinds[index].name) ++index;
    if (index == nodeKinds.size()) fail(path + ".type", "unknown node type \"" + type + "\"");

    ResolvedView view;
    readPayload(index, j, path, view.payload);
    if (j.contains("id")) view.id = string(j, "id", path);

    // Stays null when "nodes" is missing, which counts as no children. A spacer may therefore
    // leave the key out or give an empty array.
    const json* children = nullptr;
    if (auto it = j.find("nodes"); it != j.end()) {
        if (!it->is_array()) fail(path + ".nodes", "expected an array");
        children = &*it;
    }
    const std::size_t count = children ? children->size() : 0;
    const int expected = nodeKinds[index].children;
    // The test for a negative number has to precede the cast: -1 would become the largest
    // std::size_t and no count would match it. A background with one child has expected 2 and
    // count 1 and is refused.
    if (expected >= 0 && count != static_cast<std::size_t>(expected)) {
        fail(path, "a " + type + " node has " + std::to_string(expected) + " child node(s), not " + std::to_string(count));
    }
    view.children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The children are read in document order, and the first one refused ends the whole
        // reading, since the exception passes through every level.
        view.children.push_back(node((*children)[i], path + ".nodes[" + std::to_string(i) + "]", depth + 1));
    }
    return view;
}

}  // namespace

// The result points to a literal in the compile-time table, so the caller need not copy or free
// it.
const char* nodeTypeName(const NodePayload& payload) { return nodeKinds[payload.index()].name; }

// The format and version are written ahead of the root, but the reader looks members up by key and
// does not depend on their order.
std::string archive(const ResolvedView& root) {
    Writer writer;
    writer.out.beginObject();
    writer.field("format", formatName);
    writer.out.key("version"), writer.out.integer(ArchiveLimits::version);
    writer.out.key("root");
    writer.node(root);
    writer.out.endObject();
    return writer.out.take();
}

namespace {

// The checks shared by both public readers. Each type test stands before its get(), which would
// otherwise throw the JSON library's exception instead of an ArchiveError.
ResolvedView readArchive(const json& document) {
    if (!document.is_object()) throw ArchiveError("archive: expected a JSON object");
    auto format = document.find("format");
    if (format == document.end() || !format->is_string() || format->get<std::string>() != formatName) {
        throw ArchiveError(std::string("archive: not a \"") + formatName + "\" archive");
    }
    auto version = document.find("version");
    // The version must be equal: a lower one is refused just as a higher one is.
    if (version == document.end() || !version->is_number_integer() || version->get<long long>() != ArchiveLimits::version) {
        throw ArchiveError("archive: unsupported version (this host reads version " + std::to_string(ArchiveLimits::version) + ")");
    }
    auto root = document.find("root");
    if (root == document.end()) throw ArchiveError("archive: missing \"root\"");
    Reader reader;
    return reader.node(*root, "root", 1);
}

ResolvedView readArchive(std::string_view text) {
    // The cheap checks come first: the size, then a scan of the nesting, both before the parser
    // builds a document from the text. Text of exactly maxBytes passes.
    if (text.size() > ArchiveLimits::maxBytes) {
        throw ArchiveError("archive: larger than " + std::to_string(ArchiveLimits::maxBytes) + " bytes");
    }
    if (jsonNestingExceeds(text, maxJSONDepth)) throw ArchiveError("archive: nested deeper than the archive allows");
    json document;
    // Only the parsing is inside the try, to turn the library's exception into an ArchiveError,
    // the one type refusalAsFailure() catches.
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw ArchiveError(std::string("archive: malformed JSON: ") + e.what());
    }
    return readArchive(document);
}

// What read gives, or the reason it refused its input.
template <class Read>
foundation::Result<ResolvedView> refusalAsFailure(Read read) {
    // Any other exception, such as std::bad_alloc, passes through to the caller.
    try {
        return read();
    } catch (const ArchiveError& error) {
        return foundation::Failure{error.what()};
    }
}

}  // namespace

// The document is already parsed, so the limits on bytes and JSON nesting do not apply here; those
// on view depth and node count still do.
foundation::Result<ResolvedView> unarchiveJSON(const json& document) {
    return refusalAsFailure([&] { return readArchive(document); });
}

// The string_view overload of readArchive() is the exact match, so the text is parsed and not
// wrapped as a JSON string.
foundation::Result<ResolvedView> unarchive(std::string_view text) {
    return refusalAsFailure([&] { return readArchive(text); });
}

}  // namespace toolkit
