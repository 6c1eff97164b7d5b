#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// An absolute URL, split into the parts a link handler looks at:
//   scheme ":" [ "//" host ] path [ "?" query ] [ "#" fragment ]
// Text is kept as written (no normalisation, no percent-decoding). The host has no user or port part.
class URL {
public:
    // Nothing unless the text is an absolute URL of that shape made only of characters a URL may hold
    // (RFC 3986: unreserved, reserved, and "%" followed by two hexadecimal digits).
    static std::optional<URL> parse(std::string_view text);

    const std::string& scheme() const { return scheme_; }
    // Empty when the URL has no "//" authority.
    const std::string& host() const { return host_; }
    const std::string& path() const { return path_; }
    // Absent when there is no "?"; present and empty for a trailing "?".
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // The whole URL as text; equal to the text it was parsed from.
    std::string absoluteString() const;

    friend bool operator==(const URL&, const URL&) = default;

private:
    URL() = default;
    std::string scheme_;
    bool hasAuthority_ = false;
    std::string host_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace foundation
