#pragma once

#include <string_view>

namespace widgethost::serve {

// One line per event on standard error, "nesk-widget-host: HH:MM:SS.mmm message", whole lines even when
// several threads log at once. Never given a secret: the access token is not logged.
void logEvent(std::string_view message);

}  // namespace widgethost::serve
