#pragma once

#include "Date.hpp"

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
// - dates are kept to the microsecond, between 1932-12-13 and 2069-01-19 (a 32-bit count of seconds
//   around 2001); the XML form writes whole seconds;
// - values nest at most maximumPropertyListDepth deep.
inline constexpr int maximumPropertyListDepth = 256;

// The binary property-list form (bplist00), the form the store keeps. Encoding fails on a value the form
// cannot carry; decoding fails on anything malformed or of a kind outside PropertyList.
std::optional<PropertyList::Data> encodeBinaryPropertyList(const PropertyList& value);
std::optional<PropertyList> decodeBinaryPropertyList(std::span<const std::uint8_t> bytes);

// The XML property-list form, for people. Empty when the value cannot be written.
std::string encodeXMLPropertyList(const PropertyList& value);
std::optional<PropertyList> decodeXMLPropertyList(std::string_view text);

}  // namespace foundation
