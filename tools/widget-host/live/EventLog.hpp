#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace widgethost::serve {

// One line per event on standard error, "nesk-widget-host: HH:MM:SS.mmm message", whole lines even when
// several threads log at once. Never given a secret: the access token is not logged.
//
// Messages carry text from outside (the extension's kinds, titles, URLs and errors, kinds from the bus), so
// each is written escaped and bounded: a line break, a terminal's escape sequence, any other control
// character (C0, DEL, C1, the Unicode line and paragraph separators) or a byte that is not UTF-8 is
// written as \xNN (a backslash as \\), and a message is cut at maxLoggedMessage bytes, so that no message
// can forge a line, reach the terminal or fill the log.
//
// However many events come, the log grows by a burst of burstOfLines lines at most and then by one line a
// second (LineBudget); it is written to standard error, which the session's journal keeps and rotates.
inline constexpr std::size_t maxLoggedMessage = 2000;
inline constexpr std::size_t burstOfLines = 200;
inline constexpr std::chrono::seconds lineEvery{1};
void logEvent(std::string_view message);
// An event the log writes whatever its budget: a notice that lines are left out, which must be read when
// it happens. Its callers bound how often they give one.
void logNotice(std::string_view message);

// The message as the log writes it.
std::string loggedText(std::string_view message);

}  // namespace widgethost::serve
