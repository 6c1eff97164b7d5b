// The live desktop module: `nesk-widget-host serve` runs here.
#include "LiveCommand.hpp"

#include "Companions.hpp"
#include "DesktopConfig.hpp"
#include "EventLog.hpp"
#include "LiveDesktop.hpp"
#include "PageServer.hpp"
#include "ReloadService.hpp"

#include "foundation/LocalizedString.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

namespace widgethost::serve {
namespace {

// SIGINT and SIGTERM end the host: the handler only writes the signal's number to a pipe the main thread
// waits on. Handlers (unlike blocked signals) do not pass to the extension, which gets the default ones.
// The loss of the session bus ends it too, written to the same pipe as busLost.
int signalPipe[2] = {-1, -1};
constexpr unsigned char busLost = 0;

void onStopSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool catchStopSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

int waitForStopSignal() {
    for (;;) {
        pollfd fd{signalPipe[0], POLLIN, 0};
        if (poll(&fd, 1, -1) < 0 && errno != EINTR) return SIGTERM;
        unsigned char byte = 0;
        if (read(signalPipe[0], &byte, 1) == 1) return byte;
    }
}

int serveCommand(const HostOptions& host, const ServeOptions& options) {
    const auto configPath = options.desktop.empty() ? DesktopConfig::defaultPath() : std::filesystem::path(options.desktop);
    foundation::Result<DesktopConfig> config = DesktopConfig{};
    if (configPath) config = DesktopConfig::read(*configPath);
    if (!config) {
        std::cerr << "nesk-widget-host: " << config.reason() << "\n";
        return exitFailure;
    }
    if (!options.desktop.empty() && !std::filesystem::exists(options.desktop)) {
        std::cerr << "nesk-widget-host: no desktop file " << options.desktop << "\n";
        return exitFailure;
    }
    auto token = AccessToken::generate();
    if (!token) {
        std::cerr << "nesk-widget-host: the system gives no random bytes for the access token\n";
        return exitFailure;
    }
    if (!catchStopSignals()) {
        std::cerr << "nesk-widget-host: cannot catch SIGINT and SIGTERM: " << std::strerror(errno) << "\n";
        return exitFailure;
    }

    LiveDesktop::Options desktopOptions;
    desktopOptions.placements = config->placements;
    desktopOptions.locale = foundation::LocalizedString::currentLocale();
    desktopOptions.limits.requestTimeout = std::chrono::milliseconds(host.timeoutMs);
    desktopOptions.limits.memoryLimitBytes = static_cast<std::size_t>(host.memoryLimitMB * 1024 * 1024);
    const std::filesystem::path extension = host.extension.empty() ? extensionProgram() : std::filesystem::path(host.extension);
    auto desktop = LiveDesktop::make(desktopOptions, extensionLauncher(extension, desktopOptions.limits, desktopOptions.locale));
    if (!desktop) return exitFailure;

    LiveDesktop& live = *desktop;
    auto service = ReloadService::start(
        [&live](const std::optional<std::string>& kind, const std::string& caller) {
            logEvent("reload of " + (kind ? *kind : std::string("every widget")) + " asked by " + caller);
            live.reload(kind);
        },
        [](const std::string& reason) {
            logEvent("lost the session bus (" + reason + "): no reload can reach this host any more");
            [[maybe_unused]] const auto written = write(signalPipe[1], &busLost, 1);
        });
    if (!service) {
        std::cerr << "nesk-widget-host: " << service.reason() << "\n";
        return exitFailure;
    }
    PageServer page(live, *token);
    if (const auto bound = page.bind(options.port); !bound) {
        std::cerr << "nesk-widget-host: " << bound.reason() << "\n";
        return exitFailure;
    }
    live.start();
    page.start();
    std::cout << page.address() << std::endl;
    logEvent("serving the desktop on http://127.0.0.1:" + std::to_string(page.port()) + "/ (the token is on standard output)");

    // A host the session's bus no longer reaches ends: the session is ending, or its bus is gone with every
    // service on it, and the next reload asked on a bus starts a host again (by the bus's activation).
    const int stopSignal = waitForStopSignal();
    logEvent(stopSignal == busLost ? std::string("stopping: the session bus is gone")
                                   : std::string("stopping on SIG") + sigabbrev_np(stopSignal));
    // Pages and bus first, so nothing new arrives; then the worker and the extension.
    service->reset();
    live.stop();
    page.stop();
    logEvent("stopped");
    return stopSignal == busLost ? exitFailure : 0;
}

}  // namespace
}  // namespace widgethost::serve

extern "C" int widget_host_live_main(const widgethost::serve::LiveCommand* command) {
    return widgethost::serve::serveCommand(command->host, command->serve);
}
