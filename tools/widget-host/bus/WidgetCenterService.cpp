/*
 * Serves the widget center's D-Bus object on the session bus from a GLib main loop. A GLib source
 * wakes when the connection has work, sd-bus then picks a handler from the method table, and the
 * handler calls the host's callbacks or the desktop keeper. Reloads, lists and editing calls are
 * answered before their handler returns, while edits to the desktop are answered from a callback
 * once the keeper has finished. The handlers, the loop source and the desktop listener share one
 * heap-allocated state through raw pointers, so it must stay at one address until its destructor
 * has detached them.
 */
#include "WidgetCenterService.hpp"

#include "DesktopKeeper.hpp"

#include "foundation/Handle.hpp"
#include "toolkit/view/EnvironmentNames.hpp"
#include "widgetkit/WidgetCenter.hpp"

#include <glib.h>
#include <systemd/sd-bus.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace widgethost::serve {
namespace {

// Counted in bytes by strlen. It bounds the kind of a reload, while the edit calls hold their
// texts, kinds included, to the limit below.
constexpr std::size_t maxKindLength = 256;
constexpr std::size_t maxNameLength = 256;  // of an id, an output, a family or an anchor

using desktop::Edit;
using desktop::Refusal;

// Gives the D-Bus error name a client can tell refusals apart by. The switch has no default, so a
// compiler that warns about unhandled enumerators points here when a kind is added.
const char* errorName(Refusal::Kind kind) {
    switch (kind) {
        case Refusal::Kind::unknownWidget: return "org.desktopplatform.WidgetCenter.Error.UnknownWidget";
        case Refusal::Kind::unknownKind: return "org.desktopplatform.WidgetCenter.Error.UnknownKind";
        case Refusal::Kind::unknownFamily: return "org.desktopplatform.WidgetCenter.Error.UnknownFamily";
        case Refusal::Kind::unknownOutput: return "org.desktopplatform.WidgetCenter.Error.UnknownOutput";
        case Refusal::Kind::badPlace: return "org.desktopplatform.WidgetCenter.Error.BadPlace";
        case Refusal::Kind::full: return "org.desktopplatform.WidgetCenter.Error.Full";
        case Refusal::Kind::noFreeSpot: return "org.desktopplatform.WidgetCenter.Error.NoFreeSpot";
        case Refusal::Kind::nothingToUndo: return "org.desktopplatform.WidgetCenter.Error.NothingToUndo";
        case Refusal::Kind::notReady: return "org.desktopplatform.WidgetCenter.Error.NotReady";
        case Refusal::Kind::notSaved: return "org.desktopplatform.WidgetCenter.Error.NotSaved";
    }
    // Reached only by a value that matches no enumerator above.
    return "org.desktopplatform.WidgetCenter.Error.Failed";
}

// sd_bus_error_set copies both texts, so a reason built as a temporary may go once this returns.
// The result is a negative errno, which a handler can return as it is.
int refuse(sd_bus_error* error, Refusal::Kind kind, const std::string& reason) { return sd_bus_error_set(error, errorName(kind), reason.c_str()); }

// A text argument of a sensible length, holding no NUL (D-Bus strings hold none).
bool fits(const char* text) { return text != nullptr && std::strlen(text) <= maxNameLength; }
// Messages taken from the bus at one turn of the loop, so that a flood of calls does not hold it up.
constexpr int messagesPerTurn = 64;

// Ending the connection gives up the name it owns.
using Bus = foundation::Handle<sd_bus, sd_bus_flush_close_unref>;
using Slot = foundation::Handle<sd_bus_slot, sd_bus_slot_unref>;

}  // namespace

// Lives on the heap and is never moved itself, only the pointer that owns it: the vtable slot, the
// loop source and the desktop listener keep its raw address. onReload is called without a check
// and so must hold a function, whereas onLost may be empty.
struct WidgetCenterService::State {
    Bus bus;      // declared first, so that it is closed last
    Slot object;
    Handler onReload;
    LostHandler onLost;
    // Borrowed, and null for a host that keeps no desktop. When set it must outlive this state,
    // whose destructor calls it.
    DesktopKeeper* desktop = nullptr;
    // The registration to give back to the keeper; 0 means there is none, as when start fails
    // before it gets to listen.
    std::size_t desktopListener = 0;
    // Its functions are empty until serveEditing is called; the handlers check for that before
    // each use.
    Editing editing;
    // Whether the service is still there when an edit it took is answered.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Holds the reference g_source_new returned, apart from the one the loop takes on attaching.
    // The pointer therefore stays valid after the loop has dropped the source because the bus was
    // lost.
    GSource* source = nullptr;  // the bus in the loop

    // Cuts off what could still call in before the members go: pending answers see the flag, the
    // keeper forgets the listener, and the loop drops the source. The slot and then the bus are
    // released after this body, in reverse order of declaration.
    ~State() {
        *alive = false;
        // The listener captures this state's raw address, so the keeper must not be left holding
        // it.
        if (desktop && desktopListener != 0) desktop->stopListening(desktopListener);
        if (source) {
            g_source_destroy(source);
            g_source_unref(source);
        }
    }

    // The sender is the caller's unique bus name. A message may carry none, and "?" then stands
    // in, since a std::string cannot be made from a null pointer.
    static std::string caller(sd_bus_message* message) {
        const char* sender = sd_bus_message_get_sender(message);
        return sender != nullptr ? sender : "?";
    }

    // Checks the kind's length only; whether such a widget exists is left to onReload. The empty
    // reply is sent after onReload returns, so a slow handler delays both the caller and the loop.
    static int reloadKind(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* state = static_cast<State*>(userdata);
        const char* kind = nullptr;
        if (sd_bus_message_read(message, "s", &kind) < 0 || kind == nullptr)
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "ReloadTimelines takes one text, the widget kind");
        if (std::strlen(kind) == 0 || std::strlen(kind) > maxKindLength)
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "a widget kind is 1 to 256 characters");
        state->onReload(std::string(kind), caller(message));
        return sd_bus_reply_method_return(message, "");
    }

    static int reloadAll(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* state = static_cast<State*>(userdata);
        // No kind means every widget, which is why reloadKind turns down an empty text instead of
        // passing it on.
        state->onReload(std::nullopt, caller(message));
        return sd_bus_reply_method_return(message, "");
    }

    // The desktop's edits; a failure for a host that keeps none.
    static DesktopKeeper* keeper(void* userdata, sd_bus_error* error) {
        // On null the error is already filled in. The callers then return -EOPNOTSUPP merely as a
        // negative status, and sd-bus replies with the error that was set.
        auto* state = static_cast<State*>(userdata);
        if (state->desktop == nullptr) sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "this host keeps no desktop");
        return state->desktop;
    }

    // Answers message once the edit is saved: with the id (withId), or nothing; or with the refusal.
    static DesktopKeeper::Done answerLater(void* userdata, sd_bus_message* message, bool withId) {
        // The flag is copied as a shared pointer, so it can be read after the state is destroyed.
        // It is a plain bool without locking, so the callback has to run on the thread that
        // destroys the service.
        auto alive = static_cast<State*>(userdata)->alive;
        // sd-bus drops its own reference when the handler returns, but the reply needs the call
        // later. The callback gives this reference back, so it must run exactly once: never would
        // leak the message, twice would release it too often.
        sd_bus_message_ref(message);
        return [message, alive, withId](const Edit<std::string>& edit) {
            if (*alive) {
                // The reason goes in as an argument to "%s", not as the format, because it may
                // quote a client's text that contains percent signs.
                if (!edit) sd_bus_reply_method_errorf(message, errorName(edit.failure().kind), "%s", edit.reason().c_str());
                else if (withId) sd_bus_reply_method_return(message, "s", edit->c_str());
                else sd_bus_reply_method_return(message, "");
            }
            // Done even when the service is gone and no reply was sent, since the reference was
            // taken regardless.
            sd_bus_message_unref(message);
        };
    }

    // Turns a family's name into its value. When nothing is returned the error is already set,
    // with the valid choices in its text, and the handler has only to return a negative status.
    static std::optional<toolkit::WidgetFamily> family(const char* name, sd_bus_error* error) {
        const auto family = toolkit::familyNamed(name);
        if (!family)
            refuse(error, Refusal::Kind::unknownFamily, "no family is named \"" + std::string(name).substr(0, 64) + "\" (there are " + toolkit::familyChoices() + ")");
        return family;
    }

    // Answers message with an array of arrayType, whose items appendItems appends to the reply: the sd-bus
    // status of the last append, negative when one failed.
    template <class AppendItems>
    static int replyWithArray(sd_bus_message* message, const char* arrayType, AppendItems appendItems) {
        // Stays a plain pointer for the calls below; the handle made from it releases the reply on
        // the early returns as well as after sending.
        sd_bus_message* reply = nullptr;
        int r = sd_bus_message_new_method_return(message, &reply);
        if (r < 0) return r;
        const foundation::Handle<sd_bus_message, sd_bus_message_unref> answer(reply);
        // From here each step runs only if the one before succeeded, so the first failure is what
        // gets returned and a half-built array is not sent.
        r = sd_bus_message_open_container(reply, 'a', arrayType);
        if (r >= 0) r = appendItems(reply);
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r < 0) return r;
        // With a null bus sd-bus sends over the connection the reply was created for.
        return sd_bus_send(nullptr, reply, nullptr);
    }

    // Works as family does, for anchors, but reports an unknown name as a bad place.
    static std::optional<desktop::Anchor> anchor(const char* name, sd_bus_error* error) {
        const auto anchor = desktop::anchorNamed(name);
        if (!anchor)
            refuse(error, Refusal::Kind::badPlace, "no anchor is named \"" + std::string(name).substr(0, 64) + "\" (there are " + desktop::anchorChoices() + ")");
        return anchor;
    }

    // Answers from the keeper's model as it stands, with an empty array when there are no widgets.
    // The item type here must match the signature in the method table.
    static int listWidgets(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        const auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        return replyWithArray(message, "(sssssdd)", [&](sd_bus_message* reply) {
            int r = 0;
            // A local variable named desktop hides the namespace for ordinary use, but not before
            // "::", so desktop::name below still means the namespace. The temporary strings last
            // until the append returns, and it copies them into the reply.
            for (const auto& widget : desktop->model().widgets())
                if (r >= 0)
                    r = sd_bus_message_append(reply, "(sssssdd)", widget.id.c_str(), widget.kind.c_str(),
                                              std::string(toolkit::shortName(widget.family)).c_str(), widget.place.output.c_str(),
                                              std::string(desktop::name(widget.place.anchor)).c_str(), widget.place.x, widget.place.y);
            return r;
        });
    }

    static int listCatalog(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        const auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        return replyWithArray(message, "(sssas)", [&](sd_bus_message* reply) {
            int r = 0;
            for (const auto& member : desktop->model().catalog()) {
                // A struct container takes its member types without parentheses, "sssas", whereas
                // the enclosing array names the same item as "(sssas)".
                if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "sssas");
                if (r >= 0) r = sd_bus_message_append(reply, "sss", member.kind.c_str(), member.displayName.c_str(), member.description.c_str());
                if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "s");
                for (const auto family : member.families)
                    if (r >= 0) r = sd_bus_message_append(reply, "s", std::string(toolkit::shortName(family)).c_str());
                // Two closes, innermost first: the array of families, then the struct of this
                // member.
                if (r >= 0) r = sd_bus_message_close_container(reply);
                if (r >= 0) r = sd_bus_message_close_container(reply);
            }
            return r;
        });
    }

    // The pattern the edit handlers follow: get the keeper, read and check the arguments, hand
    // over the edit with a callback that will reply. Only a failure found before the handover is
    // answered here.
    static int addWidget(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        const char *kind = nullptr, *familyName = nullptr, *output = nullptr;
        // Length and null are checked here, but an empty text passes and reaches the keeper as it
        // is. The pointers read point into the message, which answerLater keeps referenced until
        // the edit is answered.
        if (sd_bus_message_read(message, "sss", &kind, &familyName, &output) < 0 || !fits(kind) || !fits(familyName) || !fits(output))
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "AddWidget takes a kind, a family and an output, each of 256 bytes at most");
        // Qualified because the local variable of the same name is already in scope in its own
        // initializer and hides the function.
        const auto family = State::family(familyName, error);
        if (!family) return -EINVAL;
        // No place is passed, unlike in addWidgetAt; the reply carries the id the edit yields.
        desktop->add(kind, *family, output, std::nullopt, answerLater(userdata, message, true));
        // A positive result tells sd-bus that the call is handled and that the reply comes
        // separately. Returning 0 would let it go on looking for another handler and end in an
        // error reply.
        return 1;
    }

    static int addWidgetAt(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        const char *kind = nullptr, *familyName = nullptr, *output = nullptr, *anchorName = nullptr;
        double x = 0, y = 0;
        if (sd_bus_message_read(message, "ssssdd", &kind, &familyName, &output, &anchorName, &x, &y) < 0 || !fits(kind) || !fits(familyName) ||
            !fits(output) || !fits(anchorName))
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS,
                                    "AddWidgetAt takes a kind, a family, an output, an anchor and x and y in points");
        const auto family = State::family(familyName, error);
        if (!family) return -EINVAL;
        const auto anchor = State::anchor(anchorName, error);
        if (!anchor) return -EINVAL;
        // The output goes in twice, as the argument both add calls share and as part of the place.
        desktop->add(kind, *family, output, desktop::Place{output, *anchor, x, y}, answerLater(userdata, message, true));
        return 1;
    }

    // An unknown id is not looked for here; a refusal comes back through the callback, as for the
    // other edits.
    static int removeWidget(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        const char* id = nullptr;
        if (sd_bus_message_read(message, "s", &id) < 0 || !fits(id))
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "RemoveWidget takes a widget's id");
        desktop->remove(id, answerLater(userdata, message, false));
        return 1;
    }

    static int moveWidget(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        const char *id = nullptr, *output = nullptr, *anchorName = nullptr;
        double x = 0, y = 0;
        if (sd_bus_message_read(message, "sssdd", &id, &output, &anchorName, &x, &y) < 0 || !fits(id) || !fits(output) || !fits(anchorName))
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "MoveWidget takes an id, an output, an anchor and x and y in points");
        const auto anchor = State::anchor(anchorName, error);
        if (!anchor) return -EINVAL;
        // The place is replaced as a whole: a client that wants to change only x must still send
        // the output, the anchor and y.
        desktop->move(id, desktop::Place{output, *anchor, x, y}, answerLater(userdata, message, false));
        return 1;
    }

    static int resizeWidget(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        const char *id = nullptr, *familyName = nullptr;
        if (sd_bus_message_read(message, "ss", &id, &familyName) < 0 || !fits(id) || !fits(familyName))
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "ResizeWidget takes an id and a family");
        const auto family = State::family(familyName, error);
        if (!family) return -EINVAL;
        // Only the id and the new family are passed on, so any effect on the widget's place is up
        // to the keeper.
        desktop->resize(id, *family, answerLater(userdata, message, false));
        return 1;
    }

    static int undo(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* desktop = keeper(userdata, error);
        if (desktop == nullptr) return -EOPNOTSUPP;
        // Takes no arguments to check. The text a successful edit carries is dropped, because the
        // method's reply signature is empty.
        desktop->undo(answerLater(userdata, message, false));
        return 1;
    }

    // The shared answer of ShowGallery and SetEditing while no editing function has been given. It
    // has a name of its own because it is not one of the keeper's refusals.
    static int noSurface(sd_bus_error* error) {
        return sd_bus_error_set(error, "org.desktopplatform.WidgetCenter.Error.NoSurface",
                                "the widgets are not shown on a desktop by this host (it serves the page only)");
    }

    // Has the same effect as SetEditing with true. It needs the editing functions and not the
    // keeper, so it does not go through keeper().
    static int showGallery(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* state = static_cast<State*>(userdata);
        if (!state->editing.set) return noSurface(error);
        state->editing.set(true);
        return sd_bus_reply_method_return(message, "");
    }

    static int setEditing(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto* state = static_cast<State*>(userdata);
        // sd-bus reads a D-Bus boolean into an int; a C++ bool here would be overwritten past its
        // end.
        int on = 0;
        if (sd_bus_message_read(message, "b", &on) < 0) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "SetEditing takes a boolean");
        if (!state->editing.set) return noSurface(error);
        state->editing.set(on != 0);
        return sd_bus_reply_method_return(message, "");
    }

    // Called by sd-bus when a client reads the property and when the change signal is built.
    // Without a function to ask, the answer is false, not an error.
    static int getEditing(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
        auto* state = static_cast<State*>(userdata);
        const int on = state->editing.on && state->editing.on() ? 1 : 0;
        return sd_bus_message_append(reply, "b", on);
    }

    // sd-bus keeps the pointer for as long as the slot lives, hence the static array. Each
    // signature must agree with what its handler reads and appends: sd-bus checks a call against
    // the table before the handler runs, and the handler then reads by its own format string.
    static const sd_bus_vtable* table() {
        static const sd_bus_vtable methods[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("ReloadTimelines", "s", "", reloadKind, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("ReloadAllTimelines", "", "", reloadAll, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("ListWidgets", "", "a(sssssdd)", listWidgets, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("ListCatalog", "", "a(sssas)", listCatalog, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("AddWidget", "sss", "s", addWidget, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("AddWidgetAt", "ssssdd", "s", addWidgetAt, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("RemoveWidget", "s", "", removeWidget, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("MoveWidget", "sssdd", "", moveWidget, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("ResizeWidget", "ss", "", resizeWidget, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Undo", "", "", undo, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("WidgetsChanged", "", 0),
            SD_BUS_METHOD("ShowGallery", "", "", showGallery, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("SetEditing", "b", "", setEditing, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_PROPERTY("Editing", "b", getEditing, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
            SD_BUS_VTABLE_END,
        };
        return methods;
    }

    // Run by the keeper's listener. The signal carries no data, so a client that wants the new
    // state calls ListWidgets.
    void widgetsChanged() {
        sd_bus_emit_signal(bus.get(), widgetkit::WidgetCenter::objectPath, widgetkit::WidgetCenter::interfaceName, "WidgetsChanged", "");
    }

    // The bus as a source of the loop: it waits on the connection's descriptor for what sd-bus asks (to read,
    // or to write as well while a reply is queued) and until sd-bus's next timeout, which is at once while
    // messages it has read wait.
    struct BusSource {
        // Must come first: GLib hands back a GSource pointer, which is cast to this struct. GLib
        // allocates the memory and runs no constructor, so the members have to be plain types that
        // attach fills in.
        GSource source;
        State* state;
        gpointer descriptor;
        GIOCondition waitedFor;  // changed only when sd-bus asks otherwise: a change wakes the loop
    };

    // Gives the wait in the form GLib expects: -1 for no limit, 0 for at once, otherwise
    // milliseconds.
    static int millisecondsUntilDue(sd_bus* bus) {
        std::uint64_t until = 0;
        // The time given is an absolute point on the monotonic clock in microseconds, so it has to
        // be compared with that same clock below.
        if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
        // Rounded up, so the loop does not wake just short of the deadline and spin: 1500 µs left
        // gives (1500 + 999) / 1000 = 2 ms. The cap of 60,000 ms keeps the value within an int; a
        // longer wait is simply worked out anew after waking.
        return until <= nowUs ? 0 : static_cast<int>(std::min<std::uint64_t>((until - nowUs + 999) / 1000, 60'000));
    }

    static GSourceFuncs* busSourceFunctions() {
        static GSourceFuncs functions = {
            [](GSource* source, gint* timeout) -> gboolean {
                // The prepare step, run before the loop polls.
                auto& bus = *reinterpret_cast<BusSource*>(source);
                // The result is a set of poll flags, whose values GLib's conditions share. On an
                // error the source waits for input.
                const int events = sd_bus_get_events(bus.state->bus.get());
                if (const auto wanted = static_cast<GIOCondition>(events < 0 ? G_IO_IN : events); wanted != bus.waitedFor) {
                    g_source_modify_unix_fd(source, bus.descriptor, wanted);
                    bus.waitedFor = wanted;
                }
                *timeout = millisecondsUntilDue(bus.state->bus.get());
                // True means ready without polling, which is how messages that sd-bus has already
                // read get served though the descriptor is silent.
                return *timeout == 0;
            },
            [](GSource* source) -> gboolean {
                auto& bus = *reinterpret_cast<BusSource*>(source);
                // The check step, after polling: ready if the descriptor reported something or if
                // the deadline passed during the wait.
                return g_source_query_unix_fd(source, bus.descriptor) != 0 || millisecondsUntilDue(bus.state->bus.get()) == 0;
            },
            [](GSource* source, GSourceFunc, gpointer) -> gboolean {
                // Removal ends the source in the loop once the bus is lost; the state's own
                // reference remains for its destructor to release.
                return reinterpret_cast<BusSource*>(source)->state->serve() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            nullptr, nullptr, nullptr,
        };
        return &functions;
    }

    // Takes what the bus has, a turn's worth at most; false once the bus is gone, which is said once.
    bool serve() {
        for (int i = 0; i < messagesPerTurn; ++i) {
            // Negative is an errno, 0 means nothing is left to do, and a positive value means some
            // work was done and there may be more. If the limit ends the loop first, the rest is
            // taken at the loop's next turn.
            const int processed = sd_bus_process(bus.get(), nullptr);
            if (processed < 0) {
                if (onLost) onLost(std::strerror(-processed));
                return false;
            }
            if (processed == 0) break;
        }
        return true;
    }

    void attach(GMainContext* context) {
        // GLib allocates the larger struct and zeroes it; the fields after the GSource are set
        // before the source is attached, so the loop does not see them unset.
        source = g_source_new(busSourceFunctions(), sizeof(BusSource));
        auto& added = *reinterpret_cast<BusSource*>(source);
        added.state = this;
        added.descriptor = g_source_add_unix_fd(source, sd_bus_get_fd(bus.get()), G_IO_IN);
        added.waitedFor = G_IO_IN;
        g_source_attach(source, context);
    }
};

foundation::Result<std::unique_ptr<WidgetCenterService>> WidgetCenterService::start(GMainContext* context, Handler onReload, LostHandler onLost,
                                                                                  DesktopKeeper* desktop) {
    // Each early return below destroys this state, which releases whatever had been set up by
    // then. The source and the listener come last, so a failed start leaves nothing in the loop or
    // with the keeper.
    auto state = std::make_unique<State>();
    state->onReload = std::move(onReload);
    state->onLost = std::move(onLost);
    state->desktop = desktop;
    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_user(&bus); r < 0)
        return foundation::Failure{std::string("cannot reach the session bus: ") + std::strerror(-r)};
    // The state owns the connection from here; the local pointer is only borrowed for the calls
    // that follow.
    state->bus.reset(bus);
    sd_bus_slot* object = nullptr;
    // Registered before the name is requested, so that a client that sees the name appear finds
    // the object already there.
    if (const int r = sd_bus_add_object_vtable(bus, &object, widgetkit::WidgetCenter::objectPath,
                                               widgetkit::WidgetCenter::interfaceName, State::table(), state.get());
        r < 0)
        return foundation::Failure{std::string("cannot serve on the session bus: ") + std::strerror(-r)};
    state->object.reset(object);
    // Without queueing: a second host fails here instead of waiting for the first to go.
    if (const int r = sd_bus_request_name(bus, widgetkit::WidgetCenter::busName, 0); r < 0)
        return foundation::Failure{r == -EEXIST ? std::string("another widget host already serves ") +
                                                      widgetkit::WidgetCenter::busName + " on this session bus"
                                                : std::string("cannot own ") + widgetkit::WidgetCenter::busName + ": " +
                                                      std::strerror(-r)};
    state->attach(context);
    // The raw pointer stays good because moving the unique_ptr into the service does not move the
    // state; the destructor ends the listening.
    if (desktop) state->desktopListener = desktop->listen([raw = state.get()] { raw->widgetsChanged(); });
    return std::unique_ptr<WidgetCenterService>(new WidgetCenterService(std::move(state)));
}

WidgetCenterService::WidgetCenterService(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Until this is called, ShowGallery and SetEditing answer with NoSurface and the Editing property
// reads false.
void WidgetCenterService::serveEditing(Editing editing) { state_->editing = std::move(editing); }

// Call it after the host's editing state has changed: sd-bus fetches the value to send through
// getEditing, so calling it earlier would announce the old one. The null ends the list of property
// names.
void WidgetCenterService::editingChanged() {
    sd_bus_emit_properties_changed(state_->bus.get(), widgetkit::WidgetCenter::objectPath, widgetkit::WidgetCenter::interfaceName, "Editing",
                                   nullptr);
}
// Defined here, where State is a complete type, because the unique_ptr has to be able to delete
// it.
WidgetCenterService::~WidgetCenterService() = default;

}  // namespace widgethost::serve
