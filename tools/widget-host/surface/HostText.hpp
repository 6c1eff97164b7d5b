#pragma once

// The host's own texts on the desktop (its edit mode's buttons, menus and announcements), translated
// through the gettext message catalogue of the text domain `nesk-widget-host`, written in English. The
// catalogues lie in share/locale/<language>/LC_MESSAGES/nesk-widget-host.mo of the tree the host runs
// from, installed or built alike (found from the live module's own folder, or from the program's when
// this is linked into one). The domain is bound on the first text asked for, with UTF-8 as its codeset;
// the process's default domain is never touched. A text follows LC_MESSAGES (and LANGUAGE) as they are
// when it is asked for; one without a translation, or whose translation is not UTF-8, stays English.
//
//   hostText("Done")                         // "Gotowe" under a Polish locale
//   hostText("Add %s, %s", "Now", "medium")  // "Add Now, medium"
//
// Placeholders. A text with arguments names them as printf's positional and plain string directives do,
// so that gettext's tools check a translation against its English (c-format): `%s` is the next argument
// (the first `%s` the first, the second the second, whatever else the text names), `%1$s` … `%9$s` the
// argument of that number, so that a translation can put them in another order ("%2$s: %1$s"), and `%%`
// a percent sign. The substitution is the host's own, not printf: anything else after a percent sign,
// and a directive naming an argument that is not there, is kept as it is written, so that no translation,
// however broken, can make a text read past its arguments, or crash the host.

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace widgethost::serve {

// The text domain of the host's catalogues.
inline constexpr const char* hostTextDomain = "nesk-widget-host";

// english's translation for the user's language; english itself when there is none.
std::string hostText(const char* english);

// english's translation with its placeholders replaced by arguments (see above).
std::string hostText(const char* english, std::initializer_list<std::string_view> arguments);

template <typename... Arguments>
    requires(sizeof...(Arguments) > 0 && (std::is_convertible_v<const Arguments&, std::string_view> && ...))
std::string hostText(const char* english, const Arguments&... arguments) {
    return hostText(english, {std::string_view(arguments)...});
}

// The substitution alone: format's placeholders replaced by arguments, as above.
std::string withArguments(std::string_view format, std::initializer_list<std::string_view> arguments);

}  // namespace widgethost::serve
