#pragma once

#include "Date.hpp"
#include "Result.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

// A property-list value: the kinds of value the app-group store keeps.
struct PropertyList {
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList>;
    using Value = std::variant<Data, std::string, std::int64_t, double, bool, Date, Array, Dictionary>;

    Value value;

    PropertyList() : value(Data{}) {}
    template <class T>
        requires std::is_constructible_v<Value, T&&>
    PropertyList(T&& v) : value(std::forward<T>(v)) {}
    PropertyList(const char* text) : value(std::string(text)) {}
    PropertyList(int number) : value(std::int64_t{number}) {}

    template <class T> bool is() const { return std::holds_alternative<T>(value); }
    template <class T> const T* get() const { return std::get_if<T>(&value); }

    friend bool operator==(const PropertyList&, const PropertyList&) = default;
};

// What the two forms can carry:
// - texts (values and dictionary keys) are UTF-8 without NUL characters; other texts are not written;
// - the XML form (XML 1.0) cannot carry the other C0 control characters either, escaped or not, apart
//   from tab, line feed and carriage return, nor U+FFFE and U+FFFF: a value holding one has no XML form;
// - dates are kept to the microsecond, between 1932-12-13 and 2069-01-19 (a 32-bit count of seconds
//   around 2001); the XML form writes whole seconds;
// - values nest at most maximumPropertyListDepth deep.
inline constexpr int maximumPropertyListDepth = 256;

// Reading a binary list costs time and memory in proportion to its size, whatever it holds. The binary
// form may refer to one object from many places (the writer stores equal texts and data once), and a
// reader copies the object into each place; a list whose value, so written out in full, passes this
// many units per stored byte is refused, where a unit is one object or one byte of text or data. The
// encoder refuses the same values, so whatever is written can be read.
inline constexpr std::size_t maximumPropertyListExpansion = 16;

// The binary property-list form (bplist00), the form the store keeps. Encoding fails on a value the form
// cannot carry; decoding fails on anything malformed or of a kind outside PropertyList.
std::optional<PropertyList::Data> encodeBinaryPropertyList(const PropertyList& value);
std::optional<PropertyList> decodeBinaryPropertyList(std::span<const std::uint8_t> bytes);
// Why a binary list gives no byte blob.
enum class NotData {
    malformed,  // not a readable binary list
    otherKind,  // a readable list of another kind at its top
};
// The byte blob a binary list holds at its top; the kind is looked at first, so a list of any other kind
// costs nothing to refuse.
Result<PropertyList::Data, NotData> decodeBinaryPropertyListData(std::span<const std::uint8_t> bytes);

// The XML property-list form, for people. Empty when the value cannot be written.
std::string encodeXMLPropertyList(const PropertyList& value);
std::optional<PropertyList> decodeXMLPropertyList(std::string_view text);

}  // namespace foundation
