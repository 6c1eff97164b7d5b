/*
 * Turns an English text into the user's language and fills in its arguments. A lookup binds the
 * text domain on first use, asks gettext, checks the answer and falls back to the English it was
 * given. With arguments, the looked-up text then goes through withArguments, which can also be
 * used without any lookup. The results are strings of their own, so nothing handed back points
 * into a catalogue or into the arguments.
 */
#include "HostText.hpp"

#include "foundation/ProgramLocation.hpp"

#include <dlfcn.h>
#include <libintl.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace widgethost::serve {
namespace {

// The folder of the catalogues: from the live module's folder (libexec/nesk/) when this code lies in
// that module, else from the program's (bin/), as in a test of these parts.
std::filesystem::path localeFolder() {
    // Only its address matters: it lies in whichever object this code was linked into, and dladdr
    // gives that object's file.
    static const char anchor = 0;
    Dl_info info{};
    // A name that is not absolute says nothing certain about the folder, so it falls through to
    // the program's own.
    if (::dladdr(&anchor, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
        std::error_code error;
        const std::filesystem::path file(info.dli_fname);
        // The call fills error before the second operand reads it. A failed comparison also
        // returns false, so without the check on error it would pass for "another file than the
        // program".
        if (!std::filesystem::equivalent(file, "/proc/self/exe", error) && !error)
            return (file.parent_path() / NESK_LOCALE_FROM_LIBEXEC).lexically_normal();
    }
    return foundation::besideProgram(NESK_LOCALE_FROM_BIN);
}

void bindOnce() {
    // The initializer of a function's static runs once, even when several threads come here
    // together; later calls find it done.
    static const bool bound = [] {
        ::bindtextdomain(hostTextDomain, localeFolder().c_str());
        ::bind_textdomain_codeset(hostTextDomain, "UTF-8");
        return true;
    }();
    (void)bound;
}

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Unsigned, since a plain char may be negative for bytes from 0x80 on and the range tests
        // would then fail.
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        unsigned least = 0, most = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, least = 0x80, most = 0x7FF;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, least = 0x800, most = 0xFFFF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, least = 0x10000, most = 0x10FFFF;
        } else {
            // A continuation byte with no lead (0x80 to 0xBF), or a byte that can start no valid
            // sequence (0xC0, 0xC1, 0xF5 and up).
            return false;
        }
        // Checked before the continuation bytes are read, so that a sequence cut off at the end is
        // refused and not read past.
        if (text.size() - at < length) return false;
        // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3 A9
        // gives 3, then 3 << 6 | 0x29 = 0xE9.
        unsigned point = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // The lead alone does not rule these out: E0 9F BF decodes to 0x7FF, below 0x800, and F4
        // 90 80 80 to 0x110000, past the end.
        if (point < least || point > most || (point >= 0xD800 && point <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

}  // namespace

std::string hostText(const char* english) {
    if (english == nullptr) return {};
    bindOnce();
    const char* translated = ::dgettext(hostTextDomain, english);
    // gettext returns the very pointer it was given when it has no translation, so comparing
    // addresses is enough.
    if (translated == nullptr || translated == english || !isUtf8(translated)) return english;
    return translated;
}

std::string hostText(const char* english, std::initializer_list<std::string_view> arguments) {
    return withArguments(hostText(english), arguments);
}

std::string withArguments(std::string_view format, std::initializer_list<std::string_view> arguments) {
    const std::vector<std::string_view> given(arguments);
    std::string text;
    text.reserve(format.size());
    // Numbered directives leave this count alone: with "a" and "b", "%s %1$s %s" gives "a a b".
    std::size_t next = 0;  // the argument the next `%s` stands for
    std::size_t at = 0;
    while (at < format.size()) {
        const std::size_t percent = format.find('%', at);
        if (percent == std::string_view::npos) {
            text.append(format.substr(at));
            break;
        }
        // Arguments go to text and are never scanned themselves, so a percent sign inside one
        // stays as it is.
        text.append(format.substr(at, percent - at));
        const std::string_view rest = format.substr(percent + 1);
        if (rest.starts_with('%')) {
            text.push_back('%');
            at = percent + 2;
        } else if (rest.starts_with('s')) {
            if (next < given.size())
                text.append(given[next]);
            else
                text.append("%s");
            ++next;
            at = percent + 2;
        } else if (rest.size() >= 3 && rest[0] >= '1' && rest[0] <= '9' && rest[1] == '$' && rest[2] == 's') {
            // From the directive's 1-based digit to an index: "%2$s" takes given[1].
            const auto number = static_cast<std::size_t>(rest[0] - '1');
            if (number < given.size())
                text.append(given[number]);
            else
                text.append(format.substr(percent, 4));
            at = percent + 4;
        } else {
            // Only the percent sign is consumed; what follows it is copied on the next turn as
            // ordinary text. A percent sign at the very end comes here too, with rest empty.
            text.push_back('%');
            at = percent + 1;
        }
    }
    return text;
}

}  // namespace widgethost::serve
