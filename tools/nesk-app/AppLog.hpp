#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace nesk::app {

// What the application did, one line per event, appended to $XDG_STATE_HOME/nesk-app/nesk-app.log
// (XDG_STATE_HOME defaults to ~/.local/state; the folder is made 0700, the file 0600): the desktop starts
// the URL handler with no terminal, so the log is where its work shows. Writing it never fails a command.
class AppLog {
public:
    static std::optional<std::filesystem::path> path();
    static void write(std::string_view message);
};

}  // namespace nesk::app
