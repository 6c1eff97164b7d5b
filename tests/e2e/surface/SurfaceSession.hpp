// What the surface tests share: a session of the session script run in a folder of its own, as the user
// nobody when the tests run as root, and the comparisons of what the compositor shows with what `render` draws.
#pragma once

#include "foundation/Process.hpp"

#include "support/PictureComparison.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace surfacetest {

using testsupport::Picture;


using testsupport::Picture;

inline std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "desktop-surface-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    std::filesystem::permissions(pattern, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec);
    return pattern;
}

inline int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

// How many pixels of the shot, at (x, y) and the widget's size, differ by more than a few levels from the
// widget composited over the wallpaper; the widget's pixels are premultiplied.
inline std::size_t differingFromWidget(const Picture& shot, const Picture& widget, int x, int y, std::uint32_t wallpaper) {
    std::size_t differing = 0;
    for (int row = 0; row < widget.height; ++row) {
        for (int column = 0; column < widget.width; ++column) {
            const std::uint32_t drawn = widget.at(column, row);
            const std::uint32_t shown = shot.at(x + column, y + row);
            const int coverage = Picture::alpha(drawn);
            for (const int shift : {16, 8, 0}) {
                const int expected = channel(drawn, shift) + channel(wallpaper, shift) * (255 - coverage) / 255;
                if (std::abs(expected - channel(shown, shift)) > 6) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

inline bool sameColour(std::uint32_t a, std::uint32_t b) {
    return std::abs(channel(a, 16) - channel(b, 16)) <= 2 && std::abs(channel(a, 8) - channel(b, 8)) <= 2 &&
           std::abs(channel(a, 0) - channel(b, 0)) <= 2;
}

// One session of the session script's steps, in a folder of its own removed with it: the tree is
// installed there and the session run as the user nobody. path() is the folder with what the session
// left, or nothing (with the test failed).
class Session {
public:
    explicit Session(const std::string& steps) : root_(makeFolder()) {
        EXPECT_FALSE(root_.empty());
        if (!root_.empty() && run(steps)) path_ = root_ / "session";
    }
    ~Session() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    bool run(const std::string& steps) {
        const auto prefix = root_ / "prefix";
        const auto session = root_ / "session";
        std::filesystem::create_directories(session);
        // Everything the user nobody reads is copied into the folder, which is open to it.
        for (const char* example : {"now-typical.json", "now-seven-rows.json"})
            std::filesystem::copy_file(std::filesystem::path(EXAMPLES) / example, root_ / example);
        std::filesystem::copy_file(SESSION_SCRIPT, root_ / "surface-session.sh");
        std::filesystem::copy_file(PORTAL_STAND_IN, root_ / "portal");
        std::filesystem::copy_file(A11Y_WALK, root_ / "a11y-walk.py");
        std::filesystem::copy_file(SCREEN_SHOT, root_ / "screen-shot");
        std::filesystem::copy_file(VIRTUAL_POINTER, root_ / "virtual-pointer");
        std::filesystem::copy_file(BACKGROUND_CLICKS, root_ / "background-clicks");
        std::filesystem::copy_file(HOSTILE_EXTENSION, root_ / "hostile-extension.py");
        std::filesystem::copy_file(OUTPUT_PLUG, root_ / "output-plug");
        std::filesystem::copy_file(EDIT_STEPS, root_ / "edit-steps.sh");
        std::filesystem::copy_file(A11Y_EDIT, root_ / "a11y-edit.py");
        std::filesystem::copy(POLISH_LOCALES, root_ / "locales", std::filesystem::copy_options::recursive);

        foundation::Process::Options install;
        install.arguments = {CMAKE_COMMAND_PATH, "--install", BUILD_DIR, "--prefix", prefix.string()};
        install.output = install.error = foundation::Process::Stream::pipe();
        const auto installed = foundation::Process::run(install, {}, std::chrono::seconds(120));
        EXPECT_TRUE(installed && installed->status.code() == 0) << (installed ? installed->error : installed.reason());
        if (!installed || installed->status.code() != 0) return false;

        foundation::Process::Options run;
        run.arguments = {(root_ / "surface-session.sh").string(), prefix.string(), session.string(),
                         (root_ / "now-typical.json").string(), (root_ / "now-seven-rows.json").string(), (root_ / "portal").string(),
                         (root_ / "a11y-walk.py").string(), (root_ / "screen-shot").string(), (root_ / "virtual-pointer").string(),
                         (root_ / "background-clicks").string(), steps};
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            EXPECT_NE(nobody, nullptr);
            if (!nobody) return false;
            std::filesystem::permissions(session, std::filesystem::perms::all);
            EXPECT_EQ(::chown(session.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            run.arguments.insert(run.arguments.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                                         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
        }
        run.environment = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}};
        run.output = run.error = foundation::Process::Stream::pipe();
        const auto ran = foundation::Process::run(run, {}, std::chrono::seconds(180));
        EXPECT_TRUE(ran) << ran.reason();
        if (!ran) return false;
        EXPECT_EQ(ran->status.code(), 0) << ran->output << ran->error;
        return ran->status.code() == 0;
    }

    std::filesystem::path root_;
    std::filesystem::path path_;
};

inline Picture picture(const std::filesystem::path& path) { return testsupport::decodePNG(testsupport::readFile(path)); }

// The pixels of a widget's picture that may differ in a shot of it: half a percent.
inline std::size_t fewPixelsOf(const Picture& widget) { return static_cast<std::size_t>(widget.width * widget.height / 200); }

// How many times what occurs in text.
inline std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Whether nesk-app, the nesk: handler, logged the launch the widget's add link asks for.
inline bool addLaunchLogged(const std::filesystem::path& session) {
    return testsupport::readFile(session / "state" / "nesk-app" / "nesk-app.log").find("Opening Nesk in add mode, from widget") !=
           std::string::npos;
}

// A number the session wrote to a file of its own.
inline long long numberIn(const std::filesystem::path& file) {
    const std::string text = testsupport::readFile(file);
    return text.empty() ? -1 : std::stoll(text);
}

}  // namespace surfacetest
