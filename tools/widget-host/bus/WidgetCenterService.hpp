#pragma once

#include "foundation/Result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GMainContext GMainContext;

namespace widgethost::serve {

class DesktopKeeper;

// The host's side of WidgetCenter (platform/widgetkit/WidgetCenter.hpp): owns the name
// org.desktopplatform.WidgetCenter on the session bus and serves, from a GLib main loop, on the object
// /org/desktopplatform/WidgetCenter and the interface of the same name:
//
//   ReloadTimelines(s kind), ReloadAllTimelines()   handed to onReload (the kind, or nothing for every
//                                                    widget) and answered at once
//   ListWidgets() -> a(sssssdd)      each widget placed: id, kind, family, output, anchor, x, y
//   ListCatalog() -> a(sssas)        each widget that can be added: kind, name, description, families
//   AddWidget(s kind, s family, s output) -> s id   at the first free spot of the output (empty: the first)
//   AddWidgetAt(s kind, s family, s output, s anchor, d x, d y) -> s id   at that place
//   RemoveWidget(s id), MoveWidget(s id, s output, s anchor, d x, d y), ResizeWidget(s id, s family), Undo()
//   signal WidgetsChanged()          after every change of the widgets placed or offered
//   ShowGallery()                    edit mode, with the gallery of widgets that can be added
//   SetEditing(b on)                 edit mode on (the gallery shown) or off
//   property Editing b               whether the desktop is being edited (PropertiesChanged when it changes)
//
// Families and anchors are named as on the command line ("small", "top-left"). An edit is answered once
// it is saved; one that is refused gets an error named org.desktopplatform.WidgetCenter.Error.<Kind>
// (UnknownWidget, UnknownKind, UnknownFamily, UnknownOutput, BadPlace, Full, NoFreeSpot, NothingToUndo,
// NotReady, NotSaved) with the reason as its message. Without a desktop, only the reloads are served. Edit
// mode is the desktop surface's: without one (a host serving the page only), ShowGallery and SetEditing
// get the error org.desktopplatform.WidgetCenter.Error.NoSurface.
class WidgetCenterService {
public:
    using Handler = std::function<void(const std::optional<std::string>& kind, const std::string& caller)>;
    // Called once, on the loop's thread, when the connection to the bus is lost, with why.
    using LostHandler = std::function<void(const std::string& reason)>;

    // Serves from context's loop (nothing: the default context's), which its owner runs; a failure, with
    // its reason, when the session bus cannot be reached or another host already owns the name.
    static foundation::Result<std::unique_ptr<WidgetCenterService>> start(GMainContext* context, Handler onReload, LostHandler onLost = {},
                                                                         DesktopKeeper* desktop = nullptr);
    // Releases the name; on the loop's thread, or once the loop no longer runs.
    ~WidgetCenterService();

    // The desktop surface's edit mode, once the surface is shown: how to turn it on or off, and whether it is.
    struct Editing {
        std::function<void(bool on)> set;
        std::function<bool()> on;
    };
    void serveEditing(Editing editing);
    // Says that edit mode was turned on or off (the property's change).
    void editingChanged();

    WidgetCenterService(const WidgetCenterService&) = delete;
    WidgetCenterService& operator=(const WidgetCenterService&) = delete;

private:
    struct State;
    explicit WidgetCenterService(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace widgethost::serve
