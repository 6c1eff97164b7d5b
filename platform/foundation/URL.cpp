/*
 * Splits the text of an absolute URL into scheme, host, path, query and fragment, and joins them
 * back. Parsing first checks the characters of the whole text, then cuts the parts off in a fixed
 * order: scheme from the front, fragment and query from the back, then the host, and what is left
 * is the path. Parts are copied as written, so joining them restores the input.
 */
#include "foundation/URL.hpp"

namespace foundation {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Characters a URL may hold literally, "%" aside.
bool isURLCharacter(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    switch (c) {
        case '-': case '.': case '_': case '~':                                 // unreserved
        case ':': case '/': case '?': case '#': case '[': case ']': case '@':   // general delimiters
        case '!': case '$': case '&': case '\'': case '(': case ')':            // sub-delimiters
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

bool hasOnlyURLCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it,
            // while "%41" passes.
            if (i + 2 >= text.size()) return false;
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
            i += 2;
        } else if (!isURLCharacter(text[i])) {
            return false;
        }
    }
    return true;
}

bool isSchemeCharacter(char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (!hasOnlyURLCharacters(text)) return std::nullopt;

    const auto colon = text.find(':');
    // An empty text has no colon, so the npos test returns before text[0] is read.
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(text[i])) return std::nullopt;
    }
    URL url;
    url.scheme_ = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment is cut before the query because it may itself hold a "?": in "a:b#c?d" the
    // fragment is "c?d" and there is no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        if (url.fragment_->find('#') != std::string::npos) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const auto host = rest.substr(0, slash);
        // No user part, port or IP literal: only a plain registered name.
        if (host.find_first_of("@:[]") != std::string_view::npos) return std::nullopt;
        url.hasAuthority_ = true;
        url.host_ = std::string(host);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    url.path_ = std::string(rest);
    return url;
}

std::string URL::absoluteString() const {
    std::string text = scheme_ + ":";
    if (hasAuthority_) text += "//" + host_;
    text += path_;
    if (query_) text += "?" + *query_;
    if (fragment_) text += "#" + *fragment_;
    return text;
}

}  // namespace foundation
