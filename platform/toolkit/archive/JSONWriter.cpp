#include "toolkit/archive/JSONWriter.hpp"

#include "toolkit/archive/JSONString.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace toolkit {

void JSONWriter::key(std::string_view name) {
    string(name);
    out_ += ':';
    needsComma_ = false;
}

void JSONWriter::string(std::string_view text) {
    separate();
    appendJSONString(out_, text);
    needsComma_ = true;
}

void JSONWriter::number(double value) {
    if (!std::isfinite(value)) {
        null();
        return;
    }
    // Whole numbers of up to 15 digits are written as integers.
    if (std::fabs(value) < 1e15 && static_cast<double>(static_cast<long long>(value)) == value) {
        integer(static_cast<long long>(value));
        return;
    }
    // The fewest significant digits that read back as value exactly, with '.' whatever the locale:
    // nlohmann's serializer writes numbers so. (std::to_chars would too, but it links the maths library
    // into every program that writes JSON, and loading that costs each of their starts.)
    separate();
    out_ += nlohmann::json(value).dump();
    needsComma_ = true;
}

void JSONWriter::integer(long long value) {
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    needsComma_ = true;
}

void JSONWriter::unsignedInteger(unsigned long long value) {
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    needsComma_ = true;
}

void JSONWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    needsComma_ = true;
}

void JSONWriter::null() {
    separate();
    out_ += "null";
    needsComma_ = true;
}

void JSONWriter::raw(std::string_view json) {
    separate();
    out_ += json;
    needsComma_ = true;
}

}  // namespace toolkit
