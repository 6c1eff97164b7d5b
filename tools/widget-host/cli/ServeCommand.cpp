/*
 * Declares the options of two commands and runs them by different routes. Reloading goes through
 * WidgetCenter, and each delivery outcome becomes a message and an exit code. The live desktop is
 * a shared module opened at run time, whose entry function gets the parsed command; its return
 * value becomes the exit code, or exitFailure when the module or the entry cannot be found.
 */
#include "ServeCommand.hpp"

#include "Companions.hpp"
#include "ToolMain.hpp"

#include "widgetkit/WidgetCenter.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace widgethost::serve {

const char* const serveDescription =
    "run the live desktop: keep the extension running, draw the placed widgets on a page served on 127.0.0.1 "
    "(its address, with the access token, is the first line of output), redraw them when told to reload "
    "(`nesk-widget-host reload`), open their links and press their controls; ends on SIGINT or SIGTERM";
const char* const reloadDescription = "ask the running host (`serve`) to reload timelines, of KIND or of every widget";

void addServeOptions(tools::Command& serve, ServeOptions& options) {
    // 65535 is the highest TCP port number; the range accepts 0 as well.
    serve.option("--port", options.port, "port on 127.0.0.1 (default: a free one)").range(0, 65535);
    serve.option("--desktop", options.desktop,
                     "the placed widgets, a JSON list of {\"kind\", \"family\"}, or an object with that list as \"widgets\" "
                     "and their \"rendering\" on the desktop (default: $XDG_CONFIG_HOME/nesk-widget-host/desktop.json; "
                     "without it every widget in each of its families)");
    serve.flag("--surface", options.surface,
               "show the widgets on the desktop too, under the windows (a Wayland compositor with the layer shell, "
               "such as sway, or X11)");
}

void addReloadOptions(tools::Command& reload, ReloadOptions& options) {
    reload.positional("KIND", options.kind, "widget kind, e.g. com.brolt.nesk.widget.now (default: every widget)");
}

int reloadCommand(const ReloadOptions& options) {
    auto& center = widgetkit::WidgetCenter::shared();
    const auto delivery = options.kind.empty() ? center.reloadAllTimelines() : center.reloadTimelines(options.kind);
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a Delivery value added later.
    switch (delivery) {
        case widgetkit::WidgetCenter::Delivery::delivered:
            tools::print("asked the host to reload " + (options.kind.empty() ? std::string("every widget") : options.kind) + "\n");
            return 0;
        case widgetkit::WidgetCenter::Delivery::noHost:
            tools::fail(program, "no widget host is running on this session bus (start one with `nesk-widget-host serve`)");
            return exitFailure;
        case widgetkit::WidgetCenter::Delivery::noBus:
            tools::fail(program, "the session bus cannot be reached");
            return exitFailure;
        case widgetkit::WidgetCenter::Delivery::badKind:
            tools::fail(program, "the host refused the kind: a widget kind is 1 to 256 characters, none of them NUL");
            return exitFailure;
    }
    // Reached only by a value that matches no case: the command then fails without a message.
    return exitFailure;
}

int runLiveCommand(const LiveCommand& command) {
    const std::string path = liveModule().string();
    // RTLD_NOW resolves the module's functions here, so a missing one is reported as a load
    // failure instead of ending the program later. RTLD_LOCAL keeps its symbols from being used by
    // libraries loaded afterwards.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // Read once into a variable: dlerror clears its message when called, and it may return
        // null, in which case the path is shown instead.
        const char* why = dlerror();
        tools::fail(program, "cannot load the live desktop: " + (why != nullptr ? std::string(why) : path));
        return exitFailure;
    }
    using Entry = int (*)(const LiveCommand*);
    // The lookup is by plain name, so the module has to export the function with C linkage.
    // Nothing checks the cast: a change to the signature has to be made in Entry and in the module
    // together.
    const auto entry = reinterpret_cast<Entry>(dlsym(module, "widget_host_live_main"));
    if (entry == nullptr) {
        tools::fail(program, path + " is not the live desktop");
        return exitFailure;
    }
    // The module stays loaded until the program ends: its threads and handlers live as long.
    return entry(&command);
}

}  // namespace widgethost::serve
