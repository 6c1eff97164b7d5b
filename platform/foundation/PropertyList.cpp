#include "foundation/PropertyList.hpp"

#include <plist/plist.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <memory>

namespace foundation {
namespace {

// libplist is loaded the first time a whole list is encoded or decoded, not at every start: a program that
// only reads data from the store (a widget extension answering for a timeline) never calls it, and
// loading it would cost each of its starts.
#define NESK_PLIST_FUNCTIONS(X) \
    X(plist_array_append_item) \
    X(plist_array_get_item) \
    X(plist_array_get_size) \
    X(plist_dict_item_get_key) \
    X(plist_dict_new_iter) \
    X(plist_dict_next_item) \
    X(plist_dict_set_item) \
    X(plist_free) \
    X(plist_from_bin) \
    X(plist_from_xml) \
    X(plist_get_bool_val) \
    X(plist_get_data_ptr) \
    X(plist_get_date_val) \
    X(plist_get_node_type) \
    X(plist_get_real_val) \
    X(plist_get_string_ptr) \
    X(plist_get_uint_val) \
    X(plist_new_array) \
    X(plist_new_bool) \
    X(plist_new_data) \
    X(plist_new_date) \
    X(plist_new_dict) \
    X(plist_new_real) \
    X(plist_new_string) \
    X(plist_new_uint) \
    X(plist_to_bin) \
    X(plist_to_bin_free) \
    X(plist_to_xml) \
    X(plist_to_xml_free)

struct Plist {
#define NESK_PLIST_MEMBER(name) decltype(&::name) name = nullptr;
    NESK_PLIST_FUNCTIONS(NESK_PLIST_MEMBER)
#undef NESK_PLIST_MEMBER
};

// The library, or nothing when it cannot be loaded (every encoding and decoding then fails).
const Plist* loadedPlist() {
    static const Plist* const loaded = []() -> const Plist* {
        void* handle = ::dlopen(NESK_PLIST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return nullptr;
        static Plist table;
#define NESK_PLIST_BIND(name)                                                 \
    table.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    if (table.name == nullptr) return nullptr;
        NESK_PLIST_FUNCTIONS(NESK_PLIST_BIND)
#undef NESK_PLIST_BIND
        return &table;
    }();
    return loaded;
}

// Only below the public functions, which have checked that it loads.
const Plist& library() { return *loadedPlist(); }

struct PlistFree {
    void operator()(void* node) const { library().plist_free(node); }
};
using Node = std::unique_ptr<void, PlistFree>;

// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) without NUL. For
// the XML form also without the characters XML 1.0 cannot carry at all, escaped or not: the C0 controls
// other than tab, line feed and carriage return, and U+FFFE, U+FFFF.
bool isWritableText(std::string_view text, bool forXML) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) return false;
        if (lead < 0x80) {
            if (forXML && lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') return false;
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (forXML && (code == 0xFFFE || code == 0xFFFF)) return false;
        i += length;
    }
    return true;
}

Node toNode(const PropertyList& value, int depth, bool forXML);

struct NodeMaker {
    int depth;
    bool forXML;

    Node operator()(const PropertyList::Data& data) const {
        return Node(library().plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    Node operator()(const std::string& text) const {
        if (!isWritableText(text, forXML)) return nullptr;
        return Node(library().plist_new_string(text.c_str()));
    }
    Node operator()(std::int64_t number) const {
        // The node keeps 64 bits; the binary and XML writers read them back as a signed integer.
        return Node(library().plist_new_uint(static_cast<std::uint64_t>(number)));
    }
    Node operator()(double number) const { return Node(library().plist_new_real(number)); }
    Node operator()(bool flag) const { return Node(library().plist_new_bool(flag ? 1 : 0)); }
    Node operator()(const Date& date) const {
        const double seconds = date.timeIntervalSinceReferenceDate;
        if (!std::isfinite(seconds)) return nullptr;
        const double whole = std::trunc(seconds);
        if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
            return nullptr;
        // Same sign for both parts, so that -1.5 s is (-1 s, -500000 us).
        const auto micro = static_cast<std::int32_t>(std::lround((seconds - whole) * 1e6));
        return Node(library().plist_new_date(static_cast<std::int32_t>(whole), micro));
    }
    Node operator()(const PropertyList::Array& array) const {
        Node node(library().plist_new_array());
        for (const auto& item : array) {
            Node child = toNode(item, depth + 1, forXML);
            if (!child) return nullptr;
            library().plist_array_append_item(node.get(), child.release());
        }
        return node;
    }
    Node operator()(const PropertyList::Dictionary& dictionary) const {
        Node node(library().plist_new_dict());
        for (const auto& [key, item] : dictionary) {
            if (!isWritableText(key, forXML)) return nullptr;
            Node child = toNode(item, depth + 1, forXML);
            if (!child) return nullptr;
            library().plist_dict_set_item(node.get(), key.c_str(), child.release());
        }
        return node;
    }
};

Node toNode(const PropertyList& value, int depth, bool forXML) {
    if (depth > maximumPropertyListDepth) return nullptr;
    return std::visit(NodeMaker{depth, forXML}, value.value);
}

// The binary form of one node on its own: the node at object 0, right after the magic.
struct LoneBinary {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    explicit LoneBinary(plist_t node) { library().plist_to_bin(node, &bytes, &length); }
    ~LoneBinary() { library().plist_to_bin_free(bytes); }
    LoneBinary(const LoneBinary&) = delete;
    LoneBinary& operator=(const LoneBinary&) = delete;
};

// libplist hands a date back as whole seconds and a microsecond magnitude, which loses the sign of a
// date less than a second before the reference date; there the sign is read from the binary form of the
// date, whose object 0 is the marker 0x33 and then the seconds as a big-endian double.
Date dateOf(plist_t node) {
    std::int32_t seconds = 0;
    std::int32_t micro = 0;
    library().plist_get_date_val(node, &seconds, &micro);
    const double fraction = std::abs(static_cast<double>(micro)) / 1e6;
    bool negative = seconds < 0;
    if (seconds == 0 && micro != 0) {
        const LoneBinary binary(node);
        negative = binary.bytes != nullptr && binary.length > 9 && static_cast<unsigned char>(binary.bytes[8]) == 0x33 &&
                   (static_cast<unsigned char>(binary.bytes[9]) & 0x80) != 0;
    }
    return Date{negative ? static_cast<double>(seconds) - fraction : static_cast<double>(seconds) + fraction};
}

// The text of a dictionary key. libplist's key accessor aborts on a key with a NUL inside (which a
// damaged binary list can hold), so the key goes through the binary form, where it is a plain string.
std::optional<std::string> keyText(plist_t keyNode) {
    if (keyNode == nullptr) return std::nullopt;
    const LoneBinary binary(keyNode);
    if (binary.bytes == nullptr) return std::nullopt;
    plist_t parsed = nullptr;
    library().plist_from_bin(binary.bytes, binary.length, &parsed);
    Node owner(parsed);
    if (parsed == nullptr || library().plist_get_node_type(parsed) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = library().plist_get_string_ptr(parsed, &length);
    if (text == nullptr) return std::nullopt;
    return std::string(text, length);
}

std::optional<PropertyList> fromNode(plist_t node, int depth) {
    if (node == nullptr || depth > maximumPropertyListDepth) return std::nullopt;
    switch (library().plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        library().plist_get_bool_val(node, &flag);
        return PropertyList(flag != 0);
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        library().plist_get_uint_val(node, &number);
        return PropertyList(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
        double number = 0;
        library().plist_get_real_val(node, &number);
        return PropertyList(number);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = library().plist_get_string_ptr(node, &length);
        if (text == nullptr) return std::nullopt;
        return PropertyList(std::string(text, length));
    }
    case PLIST_DATE:
        return PropertyList(dateOf(node));
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = library().plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return PropertyList(bytes == nullptr ? PropertyList::Data{} : PropertyList::Data(begin, begin + length));
    }
    case PLIST_ARRAY: {
        PropertyList::Array array;
        const std::uint32_t count = library().plist_array_get_size(node);
        array.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = fromNode(library().plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
        PropertyList::Dictionary dictionary;
        plist_dict_iter iterator = nullptr;
        library().plist_dict_new_iter(node, &iterator);
        if (iterator == nullptr) return std::nullopt;
        std::unique_ptr<void, void (*)(void*)> iteratorOwner(iterator, std::free);
        for (;;) {
            plist_t item = nullptr;
            library().plist_dict_next_item(node, iterator, nullptr, &item);
            if (item == nullptr) break;
            const auto key = keyText(library().plist_dict_item_get_key(item));
            if (!key) return std::nullopt;
            auto converted = fromNode(item, depth + 1);
            if (!converted) return std::nullopt;
            dictionary.insert_or_assign(*key, std::move(*converted));
        }
        return PropertyList(std::move(dictionary));
    }
    default:  // keys outside a dictionary, UIDs, nothing: not a kind this store keeps
        return std::nullopt;
    }
}

// The frame of a binary property list: "bplist00", the objects, a table of their offsets and a 32-byte
// trailer that gives the widths of offsets and references, the number of objects, the top object and
// where the table starts.
struct BinaryLayout {
    std::span<const std::uint8_t> bytes;
    std::size_t offsetWidth = 0;
    std::size_t referenceWidth = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t top = 0;
    std::size_t tableAt = 0;  // objects lie between the magic and the table

    bool readUnsigned(std::size_t at, std::size_t width, std::uint64_t& out) const {
        if (width == 0 || width > 8 || at > bytes.size() || bytes.size() - at < width) return false;
        out = 0;
        for (std::size_t i = 0; i < width; ++i) out = (out << 8) | bytes[at + i];
        return true;
    }
};

constexpr std::string_view binaryMagic = "bplist00";
constexpr std::size_t binaryHeaderLength = 8;
constexpr std::size_t binaryTrailerLength = 32;

std::optional<BinaryLayout> layoutOf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < binaryHeaderLength + binaryTrailerLength || bytes.size() > std::numeric_limits<std::uint32_t>::max() ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()), binaryMagic.size()) != binaryMagic)
        return std::nullopt;
    BinaryLayout layout;
    layout.bytes = bytes;
    const std::size_t trailer = bytes.size() - binaryTrailerLength;
    layout.offsetWidth = bytes[trailer + 6];
    layout.referenceWidth = bytes[trailer + 7];
    std::uint64_t tableAt = 0;
    if (!layout.readUnsigned(trailer + 8, 8, layout.objectCount) || !layout.readUnsigned(trailer + 16, 8, layout.top) ||
        !layout.readUnsigned(trailer + 24, 8, tableAt))
        return std::nullopt;
    if (layout.offsetWidth == 0 || layout.offsetWidth > 8 || layout.referenceWidth == 0 || layout.referenceWidth > 8 ||
        layout.top >= layout.objectCount || tableAt < binaryHeaderLength || tableAt > trailer ||
        layout.objectCount > (trailer - tableAt) / layout.offsetWidth)
        return std::nullopt;
    layout.tableAt = static_cast<std::size_t>(tableAt);
    return layout;
}

// One object as the walk sees it: its kind (the high half of its marker byte) and either the references
// it holds (arrays, sets, dictionaries: keys then values) or the bytes of text or data it carries.
struct ObjectShape {
    int kind = 0;
    std::size_t at = 0;              // where the references or the payload start
    std::uint64_t references = 0;
    std::uint64_t payloadBytes = 0;  // bytes of text or data
};

constexpr int dataKind = 0x4;

std::optional<ObjectShape> shapeOf(const BinaryLayout& layout, std::uint64_t object) {
    std::uint64_t offset = 0;
    if (!layout.readUnsigned(layout.tableAt + static_cast<std::size_t>(object) * layout.offsetWidth, layout.offsetWidth, offset) ||
        offset < binaryHeaderLength || offset >= layout.tableAt)
        return std::nullopt;
    const auto& bytes = layout.bytes;
    std::size_t at = static_cast<std::size_t>(offset);
    const std::uint8_t marker = bytes[at++];
    ObjectShape shape;
    shape.kind = marker >> 4;
    const bool counted = shape.kind == 0x4 || shape.kind == 0x5 || shape.kind == 0x6 || shape.kind == 0xA ||
                         shape.kind == 0xC || shape.kind == 0xD;
    if (!counted) return shape;  // numbers, dates, booleans, UIDs: small and fixed
    std::uint64_t count = marker & 0x0F;
    if (count == 0x0F) {
        if (at >= layout.tableAt || (bytes[at] >> 4) != 0x1 || (bytes[at] & 0x0F) > 3) return std::nullopt;
        const std::size_t width = std::size_t{1} << (bytes[at] & 0x0F);
        if (!layout.readUnsigned(at + 1, width, count)) return std::nullopt;
        at += 1 + width;
    }
    if (at > layout.tableAt) return std::nullopt;
    const std::size_t room = layout.tableAt - at;
    shape.at = at;
    if (shape.kind == 0x4 || shape.kind == 0x5 || shape.kind == 0x6) {
        const std::uint64_t unit = shape.kind == 0x6 ? 2 : 1;  // UTF-16 texts count 16-bit units
        if (count > room / unit) return std::nullopt;
        shape.payloadBytes = count * unit;
        return shape;
    }
    if (shape.kind == 0xD) {
        if (count > std::numeric_limits<std::uint64_t>::max() / 2) return std::nullopt;
        count *= 2;
    }
    if (count > room / layout.referenceWidth) return std::nullopt;
    shape.references = count;
    return shape;
}

// libplist reads nested arrays and dictionaries by recursion, and copies a shared object wherever it is
// referenced, so a few hundred bytes of arrays that each hold the same child twice would become a billion
// objects. Before libplist sees the bytes, this walks the object graph without recursion, visiting each
// object once, and accepts it only when nothing nests deeper than the limit, no container contains
// itself, and the value written out in full stays within maximumPropertyListExpansion units per stored
// byte. Anything it cannot follow is malformed.
bool withinReadingBounds(const BinaryLayout& layout) {
    const std::uint64_t budget = static_cast<std::uint64_t>(layout.bytes.size()) * maximumPropertyListExpansion;
    constexpr int unknown = -1;
    constexpr int inProgress = -2;
    struct Visit {
        int height = unknown;
        std::uint64_t cost = 0;  // units of the object written out in full
    };
    std::vector<Visit> visits(static_cast<std::size_t>(layout.objectCount));
    struct Frame {
        std::uint64_t object;
        ObjectShape shape;
        std::uint64_t next = 0;
        int height = 0;
        std::uint64_t cost = 0;
    };
    std::vector<Frame> stack;
    const auto enter = [&](std::uint64_t object) {
        const auto shape = shapeOf(layout, object);
        if (!shape || stack.size() > static_cast<std::size_t>(maximumPropertyListDepth)) return false;
        visits[object].height = inProgress;
        stack.push_back({object, *shape, 0, 0, 1 + shape->payloadBytes});
        return stack.back().cost <= budget;
    };
    if (!enter(layout.top)) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.shape.references) {
            const Visit done{frame.height, frame.cost};
            visits[frame.object] = done;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.height = std::max(parent.height, done.height + 1);
                parent.cost += done.cost;
                if (parent.cost > budget) return false;
            }
            continue;
        }
        std::uint64_t child = 0;
        if (!layout.readUnsigned(frame.shape.at + static_cast<std::size_t>(frame.next) * layout.referenceWidth,
                                 layout.referenceWidth, child) ||
            child >= layout.objectCount)
            return false;
        ++frame.next;
        const Visit& seen = visits[child];
        if (seen.height == inProgress) return false;
        if (seen.height >= 0) {
            // Already walked: its depth and its cost count again here, as the reader copies it again.
            frame.height = std::max(frame.height, seen.height + 1);
            frame.cost += seen.cost;
            if (frame.cost > budget || frame.height + static_cast<int>(stack.size()) - 1 > maximumPropertyListDepth) return false;
        } else if (!enter(child)) {
            return false;
        }
    }
    return visits[layout.top].height <= maximumPropertyListDepth;
}

}  // namespace

std::optional<PropertyList::Data> encodeBinaryPropertyList(const PropertyList& value) {
    if (!loadedPlist()) return std::nullopt;
    Node node = toNode(value, 0, false);
    if (!node) return std::nullopt;
    char* bytes = nullptr;
    std::uint32_t length = 0;
    library().plist_to_bin(node.get(), &bytes, &length);
    if (bytes == nullptr) return std::nullopt;
    PropertyList::Data out(reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<const std::uint8_t*>(bytes) + length);
    library().plist_to_bin_free(bytes);
    // The writer stores equal texts and data once; a value that repeats long texts or data very often
    // would expand past what a reader accepts, so it is not written at all.
    const auto layout = layoutOf(out);
    if (!layout || !withinReadingBounds(*layout)) return std::nullopt;
    return out;
}

std::optional<PropertyList> decodeBinaryPropertyList(std::span<const std::uint8_t> bytes) {
    const auto layout = layoutOf(bytes);
    if (!layout || !withinReadingBounds(*layout) || !loadedPlist()) return std::nullopt;
    plist_t root = nullptr;
    library().plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    Node owner(root);
    return fromNode(root, 0);
}

Result<PropertyList::Data, NotData> decodeBinaryPropertyListData(std::span<const std::uint8_t> bytes) {
    const auto layout = layoutOf(bytes);
    if (!layout) return NotData::malformed;
    const auto shape = shapeOf(*layout, layout->top);
    if (!shape) return NotData::malformed;
    if (shape->kind != dataKind) return NotData::otherKind;
    const auto* begin = bytes.data() + shape->at;
    return PropertyList::Data(begin, begin + shape->payloadBytes);
}

std::string encodeXMLPropertyList(const PropertyList& value) {
    if (!loadedPlist()) return {};
    Node node = toNode(value, 0, true);
    if (!node) return {};
    char* text = nullptr;
    std::uint32_t length = 0;
    library().plist_to_xml(node.get(), &text, &length);
    if (text == nullptr) return {};
    std::string out(text, length);
    library().plist_to_xml_free(text);
    return out;
}

std::optional<PropertyList> decodeXMLPropertyList(std::string_view text) {
    if (text.empty() || text.size() > std::numeric_limits<std::uint32_t>::max() || !loadedPlist()) return std::nullopt;
    plist_t root = nullptr;
    library().plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &root);
    Node owner(root);
    return fromNode(root, 0);
}

}  // namespace foundation
