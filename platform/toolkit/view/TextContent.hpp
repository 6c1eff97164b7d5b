#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

// A localizable key: looked up in the bundle's default string table; the key is the English text.
struct LocalizedKey {
    std::string key;
    explicit LocalizedKey(std::string k) : key(std::move(k)) {}
};

// A text shown exactly as given, never looked up.
struct Verbatim {
    std::string text;
    explicit Verbatim(std::string t) : text(std::move(t)) {}
};

// The source of a shown text: a key, a format key with one integer argument ("%lld"), or verbatim text.
struct TextContent {
    enum class Kind { key, format, verbatim };
    Kind kind = Kind::verbatim;
    std::string string;
    std::int64_t argument = 0;

    TextContent(LocalizedKey key) : kind(Kind::key), string(std::move(key.key)) {}  // NOLINT
    TextContent(Verbatim text) : kind(Kind::verbatim), string(std::move(text.text)) {}  // NOLINT
    TextContent(LocalizedKey formatKey, std::int64_t value)
        : kind(Kind::format), string(std::move(formatKey.key)), argument(value) {}
};

}  // namespace toolkit
