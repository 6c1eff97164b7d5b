#pragma once

#include "Date.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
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

// The binary property-list form (bplist00), the form the store keeps. Decoding fails on anything malformed.
std::optional<PropertyList::Data> encodeBinaryPropertyList(const PropertyList& value);
std::optional<PropertyList> decodeBinaryPropertyList(std::span<const std::uint8_t> bytes);

// The XML property-list form, for people.
std::string encodeXMLPropertyList(const PropertyList& value);

}  // namespace foundation
