// The person's desktop edited in a running host (`serve`), on a private session bus, with the real
// extension: over the bus and through the widgets commands (which go through the host), saved before they
// are answered, found again after a restart, hand edits taken in live, and a file that is whole whatever
// happens to the host or its folder.

#include "ProcessRunner.hpp"

#include "foundation/Process.hpp"
#include "support/Unprivileged.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to timeout for condition; whether it came.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::vector<std::string> hostCommand(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), NESK_WIDGET_HOST);
#ifdef NESK_SANITIZED_BUILD
    arguments.insert(arguments.begin() + 1, {"--memory-limit", "1024"});
#endif
    return arguments;
}

e2e::ProcessResult widgets(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "widgets");
    return e2e::runProcess(hostCommand(std::move(arguments)));
}

nlohmann::json listed() {
    const auto result = widgets({"list", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return nlohmann::json::parse(result.out, nullptr, false);
}

// A session bus of the test's own, the address in DBUS_SESSION_BUS_ADDRESS while it lives.
class PrivateBus {
public:
    PrivateBus() : daemon_({DBUS_DAEMON, "--session", "--nofork", "--nopidfile", "--print-address=1"}) {
        address_ = daemon_.readLine(5s);
        while (!address_.empty() && address_.back() == '\n') address_.pop_back();
        const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        previous_ = previous ? previous : "";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() { ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1); }
    const std::string& address() const { return address_; }

private:
    e2e::BackgroundProcess daemon_;
    std::string address_;
    std::string previous_;
};

// `nesk-widget-host serve` on the bus of the moment, its log in a file.
class ServingHost {
public:
    explicit ServingHost(const std::filesystem::path& log) : log_(log) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        foundation::Process::Options options;
        options.arguments = hostCommand({"serve"});
        options.output = foundation::Process::Stream::null();
        options.error = foundation::Process::Stream::descriptor(fd);
        auto started = foundation::Process::start(options);
        ::close(fd);
        if (started) process_ = std::make_unique<foundation::Process>(std::move(*started));
        // Ready once the extension's widgets are placed.
        ready_ = process_ && eventually([&] { return readText(log_).find("placed ") != std::string::npos; });
    }
    ~ServingHost() {
        if (process_) process_->kill();
    }
    bool ready() const { return ready_; }
    std::string log() const { return readText(log_); }
    pid_t pid() const { return process_->pid(); }
    // Ends it as the session does.
    void stop() {
        ::kill(process_->pid(), SIGTERM);
        process_->wait(Clock::now() + 20s);
    }
    void killHard() {
        ::kill(process_->pid(), SIGKILL);
        process_->wait(Clock::now() + 20s);
    }

private:
    std::filesystem::path log_;
    std::unique_ptr<foundation::Process> process_;
    bool ready_ = false;
};

class LiveDesktopEdits : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nesk-live-edits-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(folder(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path folder() const { return root_ / "config" / "nesk-widget-host"; }
    std::filesystem::path file() const { return folder() / "desktop.json"; }

    std::filesystem::path root_;
};

// The widgets as desktop.json holds them, in the form the bus and `widgets list --json` give them.
nlohmann::json stored(const std::filesystem::path& file) {
    const auto document = nlohmann::json::parse(readText(file), nullptr, false);
    nlohmann::json widgets = nlohmann::json::array();
    if (!document.is_object() || !document.contains("widgets")) return nullptr;
    for (const auto& widget : document["widgets"])
        widgets.push_back({{"id", widget["id"]}, {"kind", widget["kind"]}, {"family", widget["family"]}, {"output", widget.value("output", "")},
                           {"anchor", widget["anchor"]}, {"x", widget["x"]}, {"y", widget["y"]}, {"available", true}});
    return widgets;
}

}  // namespace

TEST_F(LiveDesktopEdits, EditsThroughTheHostAreSavedAnsweredAndFoundAgainAfterARestart) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    auto host = std::make_unique<ServingHost>(root_ / "host.log");
    ASSERT_TRUE(host->ready()) << host->log();
    // Every widget in each of its families; nothing written at start.
    const auto every = listed();
    ASSERT_EQ(every.size(), 5u) << every.dump();
    EXPECT_FALSE(std::filesystem::exists(file()));

    const auto added = widgets({"add", "com.brolt.nesk.widget.now", "--family", "medium", "--anchor", "bottom-right", "--x", "24", "--y", "40"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    ASSERT_EQ(id.size(), 36u) << added.out;
    ASSERT_EQ(widgets({"resize", id, "--family", "small"}).exitCode, 0);
    ASSERT_EQ(widgets({"move", id, "--anchor", "top", "--x", "0", "--y", "16"}).exitCode, 0);
    ASSERT_EQ(widgets({"remove", every[0]["id"].get<std::string>()}).exitCode, 0);
    // Undone, the removed widget comes back where it was; the move stays.
    ASSERT_EQ(widgets({"undo"}).exitCode, 0);
    const auto shown = listed();
    ASSERT_EQ(shown.size(), 6u) << shown.dump();
    EXPECT_EQ(shown[0], every[0]);
    EXPECT_EQ(shown[5], (nlohmann::json{{"id", id}, {"kind", "com.brolt.nesk.widget.now"}, {"family", "small"}, {"output", ""},
                                        {"anchor", "top"}, {"x", 0}, {"y", 16}, {"available", true}}));
    // Each edit was saved before it was answered.
    EXPECT_EQ(stored(file()), shown);

    // A refused edit is a D-Bus error of its own kind, with the reason, and changes nothing.
    const auto refused = e2e::runProcess({DBUS_SEND, "--session", "--print-reply", "--dest=org.desktopplatform.WidgetCenter",
                                          "/org/desktopplatform/WidgetCenter", "org.desktopplatform.WidgetCenter.MoveWidget",
                                          "string:nobody", "string:", "string:top-left", "double:16", "double:16"});
    EXPECT_NE(refused.err.find("Error org.desktopplatform.WidgetCenter.Error.UnknownWidget: no widget has the id nobody"), std::string::npos)
        << refused.err;
    const auto badFamily = widgets({"resize", id, "--family", "medium-ish"});
    EXPECT_EQ(badFamily.exitCode, 1);
    EXPECT_EQ(listed(), shown);

    host->stop();
    host = std::make_unique<ServingHost>(root_ / "host-again.log");
    ASSERT_TRUE(host->ready()) << host->log();
    EXPECT_EQ(listed(), shown);
    // Undo lives as long as the host: a new one has nothing to undo.
    const auto nothing = widgets({"undo"});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_EQ(nothing.err, "nesk-widget-host: nothing to undo\n");
    // A widget added at a place is one edit: one undo takes it away.
    const auto placed = widgets({"add", "com.brolt.nesk.widget.talk", "--family", "small", "--anchor", "center", "--x", "0", "--y", "0"});
    ASSERT_EQ(placed.exitCode, 0) << placed.err;
    EXPECT_EQ(listed().size(), shown.size() + 1);
    EXPECT_EQ(listed().back()["anchor"], "center");
    ASSERT_EQ(widgets({"undo"}).exitCode, 0);
    EXPECT_EQ(listed(), shown);
}

TEST_F(LiveDesktopEdits, AHandEditIsTakenInLiveAndAFileTheHostCannotUseIsKeptBesideTheNextOne) {
    PrivateBus bus;
    ServingHost host(root_ / "host.log");
    ASSERT_TRUE(host.ready()) << host.log();
    const std::string hand =
        R"({"version": 2, "widgets": [{"id": "0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F", "kind": "com.brolt.nesk.widget.talk", "family": "small", "anchor": "bottom", "x": 0, "y": 32}]})";
    std::ofstream(file()) << hand;
    ASSERT_TRUE(eventually([] { return listed().size() == 1; })) << host.log();
    EXPECT_EQ(listed()[0]["anchor"], "bottom");

    const std::string broken = R"({"version": 2, "widgets": [{"kind": "com.brolt.nesk.widget.talk"}]})";
    std::ofstream(file()) << broken;
    ASSERT_TRUE(eventually([&] { return host.log().find("changed, but widget 1: needs \"kind\" and \"family\" texts") != std::string::npos; }))
        << host.log();
    // The widgets stay as they were, and the file as the person left it, until the next edit.
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(readText(file()), broken);
    ASSERT_EQ(widgets({"move", "0B7E5F4C-1D2A-4C3B-9E8F-7A6B5C4D3E2F", "--anchor", "bottom", "--x", "0", "--y", "64"}).exitCode, 0);
    EXPECT_EQ(readText(folder() / "desktop.json.rejected"), broken);
    const auto now = stored(file());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]["y"], 64);
}

// Moves sent as fast as the bus takes them, and the host killed among them: whenever it dies, the file holds
// a whole arrangement, with the widget where one of the moves put it, and no earlier than the last move
// answered; the temporary file a kill may leave is gone after the next start.
TEST_F(LiveDesktopEdits, AKillAmongAThousandMovesLeavesAFileOfAnArrangementTheHostReported) {
    PrivateBus bus;
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        ServingHost host(root_ / ("host-" + std::to_string(round) + ".log"));
        ASSERT_TRUE(host.ready()) << host.log();
        std::string id;
        if (round == 0) {
            const auto added = widgets({"add", "com.brolt.nesk.widget.now", "--family", "medium", "--anchor", "top-left", "--x", "0", "--y", "16"});
            ASSERT_EQ(added.exitCode, 0) << added.err;
        }
        for (const auto& widget : listed())
            if (widget["kind"] == "com.brolt.nesk.widget.now" && widget["family"] == "medium" && widget["y"] == 16 && widget["anchor"] == "top-left")
                id = widget["id"];
        ASSERT_FALSE(id.empty());

        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            bus.address().c_str(), static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_NE(connection, nullptr) << (error ? error->message : "");
        // A window of moves in flight: each answer sends the next, so that the moves reach the host over a
        // few seconds and its writes, instead of all at once.
        constexpr int moves = 1000;
        constexpr int window = 50;
        struct Mover {
            GDBusConnection* connection;
            std::string id;
            int sent = 0;
            int count = 0;          // moves answered, or failed
            int lastAnswered = -1;  // the largest x a move was answered with
            void send() {
                if (sent == moves) return;
                const int x = ++sent;
                struct Call {
                    Mover* mover;
                    int x;
                };
                g_dbus_connection_call(connection, "org.desktopplatform.WidgetCenter", "/org/desktopplatform/WidgetCenter",
                                       "org.desktopplatform.WidgetCenter", "MoveWidget",
                                       g_variant_new("(sssdd)", id.c_str(), "", "top-left", static_cast<double>(x), 16.0), nullptr,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, 60'000, nullptr,
                                       [](GObject* source, GAsyncResult* result, gpointer data) {
                                           std::unique_ptr<Call> call(static_cast<Call*>(data));
                                           GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                                           auto& mover = *call->mover;
                                           ++mover.count;
                                           if (reply) {
                                               mover.lastAnswered = std::max(mover.lastAnswered, call->x);
                                               g_variant_unref(reply);
                                           }
                                           mover.send();
                                       },
                                       new Call{this, x});
            }
        } answers{connection, id};
        for (int i = 0; i < window; ++i) answers.send();
        // Killed after a number of answers picked at random.
        const int killAfter = std::uniform_int_distribution<int>(1, moves - 1)(random);
        const auto deadline = Clock::now() + 60s;
        while (answers.count < killAfter && Clock::now() < deadline) g_main_context_iteration(nullptr, true);
        host.killHard();
        // The calls still on their way fail now that the host is gone.
        while (answers.count < moves && Clock::now() < deadline) g_main_context_iteration(nullptr, true);
        g_object_unref(connection);
        ASSERT_EQ(answers.count, moves);

        const auto kept = stored(file());
        ASSERT_TRUE(kept.is_array()) << readText(file());
        int x = -1;
        for (const auto& widget : kept)
            if (widget["id"] == id) x = widget["x"].get<int>();
        EXPECT_GE(x, std::max(answers.lastAnswered, 0)) << "a move answered was lost (killed after " << killAfter << " answers)";
        EXPECT_LE(x, moves);
    }
    ServingHost again(root_ / "host-after.log");
    ASSERT_TRUE(again.ready()) << again.log();
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename(), "desktop.json") << "left beside the file after a start: " << entry.path();
}

// Run as a user whom file permissions bind: a folder that cannot be written refuses the edit with the
// reason, and the desktop and its file stay as they were.
TEST_F(LiveDesktopEdits, AFolderThatCannotBeWrittenRefusesTheEditAndLosesNothing) {
    std::filesystem::create_directories(folder());
    asUnprivilegedUser(root_, [&] {
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty());
        ServingHost host(root_ / "host.log");
        ASSERT_TRUE(host.ready()) << host.log();
        const auto added = widgets({"add", "com.brolt.nesk.widget.add", "--family", "small", "--anchor", "top-left", "--x", "40", "--y", "40"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        const std::string id = added.out.substr(0, added.out.find('\n'));
        const std::string before = readText(file());
        const auto shown = listed();

        std::filesystem::permissions(folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const auto refused = widgets({"move", id, "--anchor", "top-left", "--x", "80", "--y", "80"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("cannot save " + file().string() + ": "), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("; the edit is taken back"), std::string::npos) << refused.err;
        EXPECT_NE(host.log().find("cannot save " + file().string()), std::string::npos) << host.log();
        EXPECT_EQ(readText(file()), before);
        EXPECT_EQ(listed(), shown);

        // Writable again, the same edit is made.
        std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
        EXPECT_EQ(widgets({"move", id, "--anchor", "top-left", "--x", "80", "--y", "80"}).exitCode, 0);
        EXPECT_NE(readText(file()), before);
    });
}
