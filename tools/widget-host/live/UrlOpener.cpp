/*
 * Vets a URL and hands it to the application the desktop registered, through GIO. open() runs
 * cheap text checks first, then takes the scheme from schemeOf() and tests it against web and file
 * schemes, and only then asks for a handler and launches it. The first check that fails returns
 * its reason, so nothing is launched after a refusal.
 */
#include "UrlOpener.hpp"

#include "foundation/Handle.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <mutex>

namespace widgethost::serve {
namespace {

constexpr std::size_t maxURLLength = 2048;

// The scheme of an absolute URL (RFC 3986: a letter, then letters, digits, '+', '-', '.'), lower-cased.
std::optional<std::string> schemeOf(std::string_view url) {
    // The colon must come after at least one character: "mailto:a" gives "mailto", while ":a" and
    // "a/b" give nothing.
    const auto colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return std::nullopt;
        scheme += static_cast<char>(letter && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

}  // namespace

foundation::Result<void> UrlOpener::open(std::string_view url) {
    if (url.size() > maxURLLength) return foundation::Failure{"the URL is longer than 2,048 characters"};
    // Where char is signed, bytes from 0x80 up are negative and fall to the first comparison;
    // where it is unsigned, the second one catches them.
    if (std::any_of(url.begin(), url.end(), [](char c) { return c <= ' ' || c >= 0x7f; }))
        return foundation::Failure{"the URL holds spaces, control or non-ASCII characters"};
    const auto scheme = schemeOf(url);
    if (!scheme) return foundation::Failure{"not an absolute URL"};
    if (*scheme == "http" || *scheme == "https") return foundation::Failure{"web addresses are not opened from widgets"};

    // GIO is thread-safe, but launches are kept one at a time so that their log lines and children follow
    // the order of the clicks.
    static std::mutex launching;
    const std::lock_guard guard(launching);

    if (const gchar* const* fileSchemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default())) {
        for (auto* s = fileSchemes; *s != nullptr; ++s)
            if (*scheme == *s) return foundation::Failure{"\"" + *scheme + ":\" URLs reach files, not applications"};
    }
    if (*scheme == "file") return foundation::Failure{"\"file:\" URLs reach files, not applications"};
    const foundation::Handle<GAppInfo, g_object_unref> handler(g_app_info_get_default_for_uri_scheme(scheme->c_str()));
    if (!handler) return foundation::Failure{"no application is registered for \"" + *scheme + ":\" URLs"};

    // GIO takes a null-terminated string, which a string_view does not promise.
    const std::string text(url);
    GError* failure = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(text.c_str(), nullptr, &failure);
    // The handle takes over the error, so it is freed on either return; it is empty after a launch
    // that worked.
    const foundation::Handle<GError, g_error_free> error(failure);
    if (!launched) return foundation::Failure{error && error->message != nullptr ? error->message : "GIO could not launch it"};
    return {};
}

}  // namespace widgethost::serve
