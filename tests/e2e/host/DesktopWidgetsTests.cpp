// The person's desktop through the host's widgets commands while no host runs, with the real extension's
// catalog: desktop.json edited with the desktop model's rules and written whole, or left as it was with the
// reason.

#include "ProcessRunner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs the widget host as a separate process for each command and checks its exit code, its output
// and the desktop.json it leaves behind. SetUp points the environment at a fresh temporary folder,
// so the state that passes from one command to the next is the file in that folder. The tests go
// through host() to run a command, listed() to read the desktop back as JSON and fileText() to
// compare the stored bytes. The environment belongs to the test process, so it has to be set
// before the first command and the bus address put back afterwards.
class DesktopWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/nesk-desktop-e2e-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        // No host is reachable: the commands edit the file, whatever runs on the session bus meanwhile.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Copied before the setenv below, which may invalidate the pointer getenv returned.
        bus_ = bus ? bus : "";
        // The socket path lies inside the new folder and nothing creates it, so a connection
        // attempt fails.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    }
    void TearDown() override {
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(root_, ignored);
    }

    static e2e::ProcessResult host(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), NESK_WIDGET_HOST);
#ifdef NESK_SANITIZED_BUILD
        // Goes in right after the program's name, ahead of the subcommand and its own options.
        arguments.insert(arguments.begin() + 1, {"--memory-limit", "1024"});
#endif
        return e2e::runProcess(arguments);
    }
    static nlohmann::json listed() {
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. With
        // exceptions off, unreadable output parses to a discarded value, which then fails the
        // caller's comparisons.
        const auto result = host({"widgets", "list", "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return nlohmann::json::parse(result.out, nullptr, false);
    }
    std::filesystem::path file() const { return root_ / "config" / "nesk-widget-host" / "desktop.json"; }
    // A missing file reads as an empty string, the same as an empty one.
    std::string fileText() const {
        std::ifstream in(file());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path root_;
    std::string bus_;
};

}  // namespace

TEST_F(DesktopWidgets, AddsMovesResizesAndRemovesWidgetsKeepingTheIdsTheyWereListedWith) {
    // No file: every widget of the catalog in each of its families, in the bundle's order.
    const auto every = listed();
    ASSERT_EQ(every.size(), 5u) << every.dump();
    EXPECT_EQ(every[1]["kind"], "com.brolt.nesk.widget.now");
    EXPECT_EQ(every[1]["family"], "medium");
    EXPECT_FALSE(std::filesystem::exists(file()));  // a list writes nothing

    const auto added = host({"widgets", "add", "com.brolt.nesk.widget.now", "--family", "medium"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The new id is the first line of the output; without a newline, find gives npos and the whole
    // output is taken.
    const std::string id = added.out.substr(0, added.out.find('\n'));
    ASSERT_EQ(id.size(), 36u) << added.out;
    const auto afterAdd = listed();
    ASSERT_EQ(afterAdd.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(afterAdd[i]["id"], every[i]["id"]) << i;  // the ids listed before any was stored
    EXPECT_EQ(afterAdd[5]["id"], id);
    const auto stored = nlohmann::json::parse(fileText());
    EXPECT_EQ(stored["version"], 2);
    // Index 5 shows that the first add stored the five default widgets as well, ahead of the new
    // one.
    EXPECT_EQ(stored["widgets"][5]["id"], id);

    ASSERT_EQ(host({"widgets", "move", id, "--output", "DP-1", "--anchor", "bottom-right", "--x", "24", "--y", "40"}).exitCode, 0);
    ASSERT_EQ(host({"widgets", "resize", id, "--family", "small"}).exitCode, 0);
    const auto moved = listed()[5];
    // Compares the whole object, so an extra or missing key fails too. The move's output and
    // position must have survived the resize that followed.
    EXPECT_EQ(moved, (nlohmann::json{{"id", id}, {"kind", "com.brolt.nesk.widget.now"}, {"family", "small"}, {"output", "DP-1"},
                                     {"anchor", "bottom-right"}, {"x", 24}, {"y", 40}, {"available", true}}));
    // A move without --output keeps the widget on its output.
    ASSERT_EQ(host({"widgets", "move", id, "--anchor", "top", "--x", "0", "--y", "16"}).exitCode, 0);
    EXPECT_EQ(listed()[5]["output"], "DP-1");

    // This id was listed while no file existed, yet it still names the same widget: six less one
    // leaves five, and the former second comes first.
    ASSERT_EQ(host({"widgets", "remove", every[0]["id"].get<std::string>()}).exitCode, 0);
    const auto afterRemove = listed();
    ASSERT_EQ(afterRemove.size(), 5u);
    EXPECT_EQ(afterRemove[0]["id"], every[1]["id"]);
}

TEST_F(DesktopWidgets, RefusesAnEditItCannotMakeAndLeavesTheFileAsItWas) {
    const auto added = host({"widgets", "add", "com.brolt.nesk.widget.add", "--family", "small"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    // Taken after one successful add, so each refusal below is compared with a file that has real
    // content.
    const std::string before = fileText();
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"widgets", "add", "com.example.none", "--family", "small"}, "nesk-widget-host: the extension offers no widget of kind \"com.example.none\"\n"},
        {{"widgets", "add", "com.brolt.nesk.widget.add", "--family", "medium"},
         "nesk-widget-host: com.brolt.nesk.widget.add is not offered in the medium family (it is in small)\n"},
        {{"widgets", "resize", id, "--family", "large"},
         "nesk-widget-host: com.brolt.nesk.widget.add is not offered in the large family (it is in small)\n"},
        {{"widgets", "remove", "00000000-0000-0000-0000-000000000000"}, "nesk-widget-host: no widget has the id 00000000-0000-0000-0000-000000000000\n"},
        {{"widgets", "move", id, "--anchor", "top-left", "--x", "nan", "--y", "0"},
         "nesk-widget-host: --x: nan is not in the range -16384 to 16384\nRun with --help for more information.\n"},
        {{"widgets", "add", "com.brolt.nesk.widget.add", "--family", "small", "--x", "4"},
         "nesk-widget-host: --anchor, --x and --y go together\nRun with --help for more information.\n"},
    };
    for (const auto& c : cases) {
        const auto result = host(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments[1];
        EXPECT_EQ(result.err, c.error) << c.arguments[1];
        EXPECT_EQ(fileText(), before) << c.arguments[1];
    }

    // 64 widgets at most: the 65th is refused.
    for (std::size_t count = listed().size(); count < 64; ++count)
        ASSERT_EQ(host({"widgets", "add", "com.brolt.nesk.widget.add", "--family", "small"}).exitCode, 0);
    // The desktop held the five defaults and one added widget, so the loop made 58 more adds to
    // reach 64. Repeating one kind and family is allowed; only the count stops this add.
    const auto full = host({"widgets", "add", "com.brolt.nesk.widget.add", "--family", "small"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "nesk-widget-host: 64 widgets are placed already, as many as the desktop holds: remove one first\n");
}

TEST_F(DesktopWidgets, GivesAnEarlierFileIdsAtItsFirstEditAndNeverEditsOneItCannotUse) {
    // No command has written yet, and ofstream does not create folders.
    std::filesystem::create_directories(file().parent_path());
    // The earlier form is a bare array without version or ids, with one margin in place of x and
    // y. The temporary stream closes at the end of the statement, so the text is on disk before
    // the host reads it.
    std::ofstream(file()) << R"([{"kind": "com.brolt.nesk.widget.now", "family": "medium", "anchor": "bottom-right", "margin": 24}])";
    const auto earlier = listed();
    ASSERT_EQ(earlier.size(), 1u);
    EXPECT_EQ(earlier[0]["x"], 24);
    ASSERT_EQ(host({"widgets", "add", "com.brolt.nesk.widget.talk", "--family", "small"}).exitCode, 0);
    const auto stored = nlohmann::json::parse(fileText());
    // The id listed before the edit is the one stored by it, so an id a caller took from the list
    // stays usable.
    EXPECT_EQ(stored["widgets"][0]["id"], earlier[0]["id"]);
    EXPECT_EQ(stored["widgets"][0]["anchor"], "bottom-right");
    // The margin of 24 becomes both x and y once the file is rewritten.
    EXPECT_EQ(stored["widgets"][0]["y"], 24);

    // Valid JSON in the current version, but its one widget lacks a family; the message counts
    // widgets from 1.
    const std::string broken = R"({"version": 2, "widgets": [{"kind": "k"}]})";
    std::ofstream(file()) << broken;
    // The same add succeeded above, so the refusal comes from the file and not from the arguments.
    const auto refused = host({"widgets", "add", "com.brolt.nesk.widget.talk", "--family", "small"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "nesk-widget-host: " + file().string() +
                               ": widget 1: needs \"kind\" and \"family\" texts; mend the file or move it away: it is not edited\n");
    EXPECT_EQ(fileText(), broken);
}
