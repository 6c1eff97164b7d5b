#include "JSONOutput.hpp"

#include "ToolMain.hpp"

#include "toolkit/archive/JSONString.hpp"

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace tools {
namespace {

using nlohmann::json;

// Where the text goes: a string, or standard output through a small buffer.
class Output {
public:
    explicit Output(std::string* text) : text_(text) {}
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void put(std::string_view text) {
        while (!text.empty()) {
            if (used_ == sizeof buffer_) flush();
            const std::size_t n = std::min(text.size(), sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
        }
    }
    // Two spaces for each level of depth.
    void indent(std::size_t depth) {
        static constexpr std::string_view spaces = "                                                                ";
        for (std::size_t left = 2 * depth; left > 0;) {
            const std::size_t n = std::min(left, spaces.size());
            put(spaces.substr(0, n));
            left -= n;
        }
    }
    void flush() {
        if (text_ != nullptr) text_->append(buffer_, used_);
        else print({buffer_, used_});
        used_ = 0;
    }

    // A JSON string, escaped as the archive writer escapes them.
    void putString(std::string_view text) {
        escaped_.clear();
        toolkit::appendJSONString(escaped_, text);
        put(escaped_);
    }

private:
    std::string* text_;
    std::string escaped_;  // kept, so that its room is reused
    char buffer_[4096];
    std::size_t used_ = 0;
};

template <class Integer>
void putInteger(Output& out, Integer value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void putScalar(Output& out, const json& value) {
    switch (value.type()) {
        case json::value_t::string: out.putString(value.get_ref<const std::string&>()); break;
        case json::value_t::boolean: out.put(value.get<bool>() ? "true" : "false"); break;
        case json::value_t::number_integer: putInteger(out, value.get<json::number_integer_t>()); break;
        case json::value_t::number_unsigned: putInteger(out, value.get<json::number_unsigned_t>()); break;
        // The shortest text that reads back as the same number ("null" for one that is not finite).
        case json::value_t::number_float: out.put(value.dump()); break;
        default: out.put("null"); break;  // null; nothing read as JSON is anything else
    }
}

void write(Output& out, const json& root) {
    // The containers being written, innermost last, each with the member to write next (the library's
    // own containers are walked: its iterators cost several times as much).
    struct Open {
        const json::object_t* object;  // or else array
        const json::array_t* array;
        json::object_t::const_iterator member;
        std::size_t index;
        bool first;
    };
    std::vector<Open> open;
    const auto start = [&](const json& value) {
        if (!value.is_object() && !value.is_array()) return putScalar(out, value);
        if (value.empty()) return out.put(value.is_object() ? "{}" : "[]");
        if (value.is_object()) {
            const auto& object = value.get_ref<const json::object_t&>();
            out.put('{');
            open.push_back({&object, nullptr, object.begin(), 0, true});
        } else {
            out.put('[');
            open.push_back({nullptr, &value.get_ref<const json::array_t&>(), {}, 0, true});
        }
    };
    start(root);
    while (!open.empty()) {
        Open& innermost = open.back();
        const std::string* key = nullptr;
        const json* member = nullptr;
        if (innermost.object != nullptr) {
            if (innermost.member != innermost.object->end()) {
                key = &innermost.member->first;
                member = &innermost.member->second;
                ++innermost.member;
            }
        } else if (innermost.index < innermost.array->size()) {
            member = &(*innermost.array)[innermost.index++];
        }
        if (member == nullptr) {
            const bool object = innermost.object != nullptr;
            open.pop_back();
            out.put('\n');
            out.indent(open.size());
            out.put(object ? '}' : ']');
            continue;
        }
        out.put(innermost.first ? "\n" : ",\n");
        innermost.first = false;
        out.indent(open.size());
        if (key != nullptr) {
            out.putString(*key);
            out.put(": ");
        }
        start(*member);  // after the last use of innermost, which it may move
    }
    out.put('\n');
}

}  // namespace

std::string indentedJSON(const nlohmann::json& value) {
    std::string text;
    {
        Output out(&text);
        write(out, value);
    }
    return text;
}

void printJSON(const nlohmann::json& value) {
    Output out(nullptr);
    write(out, value);
}

}  // namespace tools
