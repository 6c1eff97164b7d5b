// nesk-app: the main application's stand-in. What the real application does with the widget extension's
// handoffs, it does here through the same desktop parts: it opens the deep links the desktop hands it as
// the nesk: URL handler, takes the pending launch record when the launch notification arrives, and publishes
// the Now snapshot and asks the widgets to reload.
#include "AppLog.hpp"

#include "Resources/Settings.hpp"
#include "CLI11Parsing.hpp"
#include "ToolMain.hpp"
#include "foundation/RegularFile.hpp"
#include "foundation/UserDefaults.hpp"
#include "launch/LaunchAction.hpp"
#include "launch/LaunchInbox.hpp"
#include "notify/Notifications.hpp"
#include "snapshot/NowSnapshot.hpp"
#include "widgetkit/WidgetCenter.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using nesk::app::AppLog;
constexpr std::string_view program = "nesk-app";
// The store key the Now snapshot is published under, and the widget that shows it.
constexpr std::string_view nowKey = "nesk.widget.now";
constexpr std::string_view nowWidgetKind = "com.brolt.nesk.widget.now";
constexpr std::size_t maxSnapshotLength = 1024 * 1024;

// Prints and logs what the application does.
void say(const std::string& message) {
    std::cout << message << std::endl;
    AppLog::write(message);
}

int refuse(const std::string& message) {
    AppLog::write("refused: " + message);
    return tools::fail(program, message);
}

int openCommand(const std::string& text) {
    for (const auto action : {nesk::LaunchAction::add, nesk::LaunchAction::talk}) {
        if (text != nesk::widgetURL(action).absoluteString()) continue;
        say("Opening Nesk in " + std::string(nesk::rawValue(action)) + " mode, from widget");
        return 0;
    }
    return refuse("not a Nesk deep link: " + text);
}

// Handles a taken record; false when it is not a launch request.
bool handleRecord(const foundation::PropertyList& record) {
    const auto* fields = record.get<foundation::PropertyList::Dictionary>();
    if (fields == nullptr || !fields->contains("action") || !fields->contains("from") || !fields->contains("at")) return false;
    const auto* actionText = fields->at("action").get<std::string>();
    const auto* from = fields->at("from").get<std::string>();
    const auto* at = fields->at("at").get<double>();
    if (actionText == nullptr || from == nullptr || at == nullptr || !std::isfinite(*at) || from->empty() || from->size() > 64)
        return false;
    const auto action = nesk::launchActionFromRawValue(*actionText);
    if (!action) return false;
    const auto age = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - *at;
    say("Opening Nesk in " + std::string(nesk::rawValue(*action)) + " mode, from " + *from + " (asked " +
        std::to_string(static_cast<long long>(std::llround(std::max(0.0, age) * 1000))) + " ms ago)");
    return true;
}

// Takes the pending record, if any, and handles it; true when a launch was handled.
bool takePendingLaunch() {
    auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
    if (!store) {
        AppLog::write("cannot open the shared store");
        return false;
    }
    // Taken and removed in one transaction: however many notifications arrive, and however many copies of
    // the application watch, a launch is handled once.
    const auto record = store->take(nesk::LaunchInbox::pendingKey);
    if (!record) return false;
    if (handleRecord(*record)) return true;
    AppLog::write("dropped a pending record that is not a launch request");
    std::cerr << "nesk-app: dropped a pending record that is not a launch request\n";
    return false;
}

int watchCommand(bool ready, unsigned count, double timeoutSeconds) {
    auto observer = notify::Observer::observe(nesk::LaunchInbox::notificationName);
    if (!observer) return tools::fail(program, "cannot observe launches: no session bus reachable");
    AppLog::write("watching for launches");
    if (ready) std::cout << "ready" << std::endl;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds));
    unsigned handled = 0;
    // A launch left while the application was not running is handled at start.
    if (takePendingLaunch()) ++handled;
    while (count == 0 || handled < count) {
        auto slice = milliseconds(60'000);
        if (timeoutSeconds > 0) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) break;
            slice = std::min(slice, left);
        }
        if (observer->wait(slice)) {
            if (takePendingLaunch())
                ++handled;
            else
                AppLog::write("a launch notification with no launch waiting (already handled)");
        } else if (!observer->connected()) {
            return tools::fail(program, "lost the session bus");
        }
    }
    if (count > 0 && handled < count)
        return tools::fail(program, "timed out after handling " + std::to_string(handled) + " of " + std::to_string(count) + " launches");
    return 0;
}

int publishCommand(const std::string& file) {
    const auto read = foundation::readRegularFile(file, maxSnapshotLength);
    if (!read) return tools::fail(program, read.reason());
    const std::string& text = *read;
    // The application publishes only what the widgets can read.
    if (!nesk::NowSnapshot::decodeJSON(text)) return tools::fail(program, file + " is not a Now snapshot");
    auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
    if (!store) return tools::fail(program, "cannot open the shared store");
    if (!store->set(nowKey, foundation::PropertyList::Data(text.begin(), text.end())))
        return tools::fail(program, "cannot write the snapshot");
    AppLog::write("published " + file);
    switch (widgetkit::WidgetCenter::shared().reloadTimelines(nowWidgetKind)) {
        case widgetkit::WidgetCenter::Delivery::delivered:
            say("Published the Now snapshot; asked the widgets to reload");
            break;
        case widgetkit::WidgetCenter::Delivery::noHost:
            say("Published the Now snapshot; no widget host is running, so no widget to reload");
            break;
        case widgetkit::WidgetCenter::Delivery::badKind:
            say("Published the Now snapshot; the widget host refused the reload");
            break;
        case widgetkit::WidgetCenter::Delivery::noBus:
            say("Published the Now snapshot; the session bus cannot be reached, so no widget was asked to reload");
            break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runTool(program, [&] {
        CLI::App app{"The Nesk application's stand-in: opens deep links, takes pending launches and publishes the Now "
                     "snapshot. Its log is $XDG_STATE_HOME/nesk-app/nesk-app.log."};
        app.require_subcommand(1);
        app.set_version_flag("--version", std::string(program) + " " PRODUCT_VERSION);

        std::string url;
        auto* open = app.add_subcommand("open", "open a deep link, as the desktop does for nesk: URLs");
        open->add_option("URL", url, "nesk://add?from=widget or nesk://talk?from=widget")->required();

        bool ready = false;
        unsigned count = 0;
        double timeoutSeconds = 0;
        auto* watch = app.add_subcommand(
            "watch", "observe the launch notification and take each pending launch (and one left before the start)");
        watch->add_flag("--ready", ready, "print \"ready\" once the notification is observed");
        watch->add_option("--count", count, "end after handling COUNT launches (default: never)");
        watch->add_option("--timeout", timeoutSeconds, "end after SECONDS (with --count: fail then)")
            ->check(CLI::PositiveNumber)
            ->check(tools::finiteNumber());

        std::string file;
        auto* publish = app.add_subcommand("publish", "publish a Now snapshot (JSON) and ask the widgets to reload");
        publish->add_option("FILE", file, "the snapshot")->required();

        if (const auto code = tools::parse(app, argc, argv)) return *code;
        if (open->parsed()) return openCommand(url);
        if (watch->parsed()) return watchCommand(ready, count, timeoutSeconds);
        return publishCommand(file);
    });
}
