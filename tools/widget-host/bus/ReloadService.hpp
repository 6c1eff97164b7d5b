#pragma once

#include "foundation/Result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GMainContext GMainContext;

namespace widgethost::serve {

// The host's side of WidgetCenter (platform/widgetkit/WidgetCenter.hpp): owns the name
// org.desktopplatform.WidgetCenter on the session bus and serves ReloadTimelines(kind) and
// ReloadAllTimelines() from a GLib main loop. Each call is handed to onReload (the kind, or nothing for
// every widget) and answered at once.
class ReloadService {
public:
    using Handler = std::function<void(const std::optional<std::string>& kind, const std::string& caller)>;
    // Called once, on the loop's thread, when the connection to the bus is lost, with why.
    using LostHandler = std::function<void(const std::string& reason)>;

    // Serves from context's loop (nothing: the default context's), which its owner runs; a failure, with
    // its reason, when the session bus cannot be reached or another host already owns the name.
    static foundation::Result<std::unique_ptr<ReloadService>> start(GMainContext* context, Handler onReload, LostHandler onLost = {});
    // Releases the name; on the loop's thread, or once the loop no longer runs.
    ~ReloadService();

    ReloadService(const ReloadService&) = delete;
    ReloadService& operator=(const ReloadService&) = delete;

private:
    struct State;
    explicit ReloadService(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace widgethost::serve
