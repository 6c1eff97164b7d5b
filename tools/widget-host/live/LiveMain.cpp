// The live desktop module: `nesk-widget-host serve` runs here.
#include "LiveCommand.hpp"

#include "Companions.hpp"
#include "DesktopKeeper.hpp"
#include "DesktopSurface.hpp"
#include "EventLog.hpp"
#include "LiveDesktop.hpp"
#include "PageServer.hpp"
#include "WidgetCenterService.hpp"

#include "foundation/LocalizedString.hpp"

#include "foundation/Handle.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <iostream>

namespace widgethost::serve {
namespace {

// What ends the host's loop, and what is logged of it.
struct Ending {
    GMainLoop* loop;
    std::string why;
    bool failed = false;  // the bus or the display went: the session's service manager may start the host again
};
struct Stop {
    Ending& ending;
    std::string why;
};

gboolean end(gpointer data) {
    const auto& stop = *static_cast<Stop*>(data);
    stop.ending.why = stop.why;
    g_main_loop_quit(stop.ending.loop);
    return G_SOURCE_REMOVE;
}

// Ends the loop for a loss the host cannot go on without (the bus, the display): a failure status, for the
// session's service manager to start the host again.
void endWithFailure(Ending& ending, std::string why) {
    ending.why = std::move(why);
    ending.failed = true;
    g_main_loop_quit(ending.loop);
}

void deleteStop(gpointer data) { delete static_cast<Stop*>(data); }

// SIGINT and SIGTERM end the host. GLib catches them with handlers, which (unlike blocked signals) do not
// pass to the extension: it gets the default ones.
void endOnStopSignals(Ending& ending) {
    for (const int number : {SIGINT, SIGTERM})
        g_unix_signal_add_full(G_PRIORITY_DEFAULT, number, end, new Stop{ending, std::string("stopping on SIG") + sigabbrev_np(number)}, deleteStop);
}

int serveCommand(const HostOptions& host, const ServeOptions& options) {
    if (!options.desktop.empty() && !std::filesystem::exists(options.desktop)) {
        std::cerr << "nesk-widget-host: no desktop file " << options.desktop << "\n";
        return exitFailure;
    }
    // The file the person's desktop is kept in; without one (no HOME), it lives as long as the host.
    const auto file = options.desktop.empty() ? desktop::DesktopFile::standard() : desktop::DesktopFile{options.desktop};
    if (!file) logEvent("no XDG_CONFIG_HOME or HOME: the widgets placed are not kept when the host stops");
    auto token = AccessToken::generate();
    if (!token) {
        std::cerr << "nesk-widget-host: the system gives no random bytes for the access token\n";
        return exitFailure;
    }
    // The host's one loop: the page's server, the signals that end it, and the news from its threads.
    const foundation::Handle<GMainLoop, g_main_loop_unref> loop(g_main_loop_new(nullptr, false));
    Ending ending{loop.get(), "stopping"};
    endOnStopSignals(ending);

    LiveDesktop::Options desktopOptions;
    desktopOptions.locale = foundation::LocalizedString::currentLocale();
    desktopOptions.limits.requestTimeout = std::chrono::milliseconds(host.timeoutMs);
    desktopOptions.limits.memoryLimitBytes = static_cast<std::size_t>(host.memoryLimitMB * 1024 * 1024);
    const std::filesystem::path extension = host.extension.empty() ? extensionProgram() : std::filesystem::path(host.extension);
    auto desktop = LiveDesktop::make(desktopOptions, extensionLauncher(extension, desktopOptions.limits, desktopOptions.locale));
    if (!desktop) return exitFailure;

    LiveDesktop& live = *desktop;
    DesktopKeeper keeper(live, file);
    keeper.start();
    auto service = WidgetCenterService::start(
        nullptr,
        [&live](const std::optional<std::string>& kind, const std::string& caller) {
            logEvent("reload of " + (kind ? *kind : std::string("every widget")) + " asked by " + caller);
            live.reload(kind);
        },
        [&ending](const std::string& reason) {
            logEvent("lost the session bus (" + reason + "): no reload can reach this host any more");
            endWithFailure(ending, "stopping: the session bus is gone");
        },
        &keeper);
    if (!service) {
        std::cerr << "nesk-widget-host: " << service.reason() << "\n";
        return exitFailure;
    }
    PageServer page(live, keeper, *token);
    if (const auto bound = page.bind(options.port); !bound) {
        std::cerr << "nesk-widget-host: " << bound.reason() << "\n";
        return exitFailure;
    }
    // On the desktop too, when asked: before the worker starts, so that the first widgets it loads are
    // shown there as they come. A desktop the widgets cannot be shown on is said; the page serves them still.
    std::unique_ptr<DesktopSurface> surface;
    if (options.surface) {
        const auto displayLost = [&ending] { endWithFailure(ending, "stopping: the display is gone"); };
        const auto outputsSeen = [&keeper](const std::vector<desktop::ArrangedOutput>& outputs, std::optional<desktop::ArrangedSize> strip) {
            keeper.setOutputs(outputs, strip);
        };
        if (auto opened = DesktopSurface::open(live, keeper, displayLost, outputsSeen); !opened) {
            logEvent("cannot show the widgets on the desktop: " + opened.reason() + "; they are on the page only");
        } else {
            surface = std::move(*opened);
            surface->show();
            DesktopSurface* shown = surface.get();
            service->get()->serveEditing({[shown](bool on) { shown->setEditing(on); }, [shown] { return shown->editing(); }});
            surface->onEditingChanged([&service](bool) { service->get()->editingChanged(); });
        }
    }
    live.start();
    page.start();
    std::cout << page.address() << std::endl;
    logEvent("serving the desktop on http://127.0.0.1:" + std::to_string(page.port()) + "/ (the token is on standard output)");

    // A host the session's bus no longer reaches ends: the session is ending, or its bus is gone with every
    // service on it, and the next reload asked on a bus starts a host again (by the bus's activation).
    g_main_loop_run(loop.get());
    logEvent(ending.why);
    // Pages and bus first, so nothing new arrives; then the worker and the extension.
    if (surface) surface->onEditingChanged({});
    service->reset();
    surface.reset();
    live.stop();
    page.stop();
    logEvent("stopped");
    return ending.failed ? exitFailure : 0;
}

}  // namespace
}  // namespace widgethost::serve

extern "C" int widget_host_live_main(const widgethost::serve::LiveCommand* command) {
    return widgethost::serve::serveCommand(command->host, command->serve);
}
