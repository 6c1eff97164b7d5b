/*
 * Sends queries and edits to a widget host over the session bus, through libsystemd functions
 * loaded at run time, and turns the answers into widget types. find has to come first: it checks
 * that the library is there, which sd() takes for granted, and opens the connection the object
 * then owns. The other methods go through callHost to call, which holds the timeout, the message
 * ownership and the error text. An answer of an unexpected shape becomes the shared unreadable
 * failure.
 */
#include "RunningHost.hpp"

#include "notify/SessionBusLibrary.hpp"
#include "toolkit/view/EnvironmentNames.hpp"
#include "widgetkit/WidgetCenter.hpp"

#include <cstdint>

namespace widgethost {
namespace {

// An edit is answered once the host has saved it; this leaves a slow disk its time.
constexpr std::uint64_t callTimeoutMicroseconds = 30'000'000;

// libsystemd is loaded only when a `widgets` command first looks for a host.
const notify::SessionBusLibrary& sd() { return *notify::SessionBusLibrary::get(); }

// Lets a unique_ptr drop the message reference on each return path. A unique_ptr does not call its
// deleter for null, so a call that brought no reply needs no check.
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd().messageUnref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// Calls method of the host with the arguments appended by append; the reply, or why there is none.
template <class Append>
foundation::Result<Message> call(sd_bus* bus, const char* destination, const char* path, const char* interface, const char* method,
                                 Append append) {
    sd_bus_message* raw = nullptr;
    if (sd().messageNewMethodCall(bus, &raw, destination, path, interface, method) < 0)
        return foundation::Failure{"cannot ask the running host"};
    // Owned from here on, so the early returns below release the request.
    const Message message(raw);
    // The host that runs is asked; the bus starts none for this.
    sd().messageSetAutoStart(message.get(), 0);
    // append follows the sd-bus convention: a negative result means the arguments could not be
    // added, and nothing is sent.
    if (append(message.get()) < 0) return foundation::Failure{"cannot ask the running host"};
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int result = sd().call(bus, message.get(), callTimeoutMicroseconds, &error, &reply);
    // Wrapped before the result is looked at, so that both outcomes release it.
    Message answer(reply);
    if (result < 0) {
        // The text is copied before errorFree, which releases the memory error.message points to.
        std::string reason = error.message != nullptr ? error.message : "the running host did not answer";
        sd().errorFree(&error);
        return foundation::Failure{reason};
    }
    sd().errorFree(&error);
    return answer;
}

template <class Append>
foundation::Result<Message> callHost(sd_bus* bus, const char* method, Append append) {
    return call(bus, widgetkit::WidgetCenter::busName, widgetkit::WidgetCenter::objectPath, widgetkit::WidgetCenter::interfaceName, method,
                append);
}

// For methods without arguments: the lambda appends nothing and its 0 counts as success.
foundation::Result<Message> callHost(sd_bus* bus, const char* method) {
    return callHost(bus, method, [](sd_bus_message*) { return 0; });
}

// One value serves all the methods, whatever their result type, because a Failure converts to each
// Result.
const foundation::Failure unreadable{"the running host's answer cannot be read"};

}  // namespace

std::unique_ptr<RunningHost> RunningHost::find() {
    if (notify::SessionBusLibrary::get() == nullptr) return nullptr;
    sd_bus* bus = nullptr;
    if (sd().openUser(&bus) < 0) return nullptr;
    // Takes over the bus at once, so that returning nullptr below also closes the connection.
    std::unique_ptr<RunningHost> host(new RunningHost(bus));
    const auto owned = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                            [](sd_bus_message* message) { return sd().messageAppend(message, "s", widgetkit::WidgetCenter::busName); });
    // sd-bus stores a "b" value as an int; a C++ bool would be too small for what it writes.
    int has = 0;
    if (!owned || sd().messageRead(owned->get(), "b", &has) < 0 || !has) return nullptr;
    return host;
}

// find constructs the object only once the library is loaded and the bus is open, so both can be
// relied on here.
RunningHost::~RunningHost() { sd().closeUnref(bus_); }

foundation::Result<std::vector<desktop::WidgetInstance>> RunningHost::widgets() {
    auto reply = callHost(bus_, "ListWidgets");
    if (!reply) return reply.failure();
    sd_bus_message* message = reply->get();
    // Each entry is five strings and two doubles: id, kind, family, output, anchor, x, y.
    if (sd().messageEnterContainer(message, 'a', "(sssssdd)") < 0) return unreadable;
    std::vector<desktop::WidgetInstance> widgets;
    for (;;) {
        const char *id = nullptr, *kind = nullptr, *family = nullptr, *output = nullptr, *anchor = nullptr;
        double x = 0, y = 0;
        // Returns 0 at the end of the array, which ends the loop; an empty list gives an empty
        // vector. The strings lie in the message's memory and hold only while reply lives.
        const int read = sd().messageRead(message, "(sssssdd)", &id, &kind, &family, &output, &anchor, &x, &y);
        if (read < 0) return unreadable;
        if (read == 0) break;
        // A family or anchor name this program does not know fails the whole list, since a
        // WidgetInstance needs a value for both.
        const auto knownFamily = toolkit::familyNamed(family);
        const auto knownAnchor = desktop::anchorNamed(anchor);
        if (!knownFamily || !knownAnchor) return unreadable;
        widgets.push_back(desktop::WidgetInstance{id, kind, *knownFamily, desktop::Place{output, *knownAnchor, x, y}});
    }
    return widgets;
}

foundation::Result<std::vector<widgetkit::wire::WidgetMember>> RunningHost::catalog() {
    auto reply = callHost(bus_, "ListCatalog");
    if (!reply) return reply.failure();
    sd_bus_message* message = reply->get();
    if (sd().messageEnterContainer(message, 'a', "(sssas)") < 0) return unreadable;
    std::vector<widgetkit::wire::WidgetMember> members;
    for (;;) {
        // The struct is entered by hand, unlike in widgets(), because the length of the family
        // list inside it is not known before it is read.
        const int entered = sd().messageEnterContainer(message, 'r', "sssas");
        if (entered < 0) return unreadable;
        if (entered == 0) break;
        const char *kind = nullptr, *name = nullptr, *description = nullptr;
        if (sd().messageRead(message, "sss", &kind, &name, &description) < 0) return unreadable;
        widgetkit::wire::WidgetMember member{kind, name, description, {}};
        if (sd().messageEnterContainer(message, 'a', "s") < 0) return unreadable;
        for (;;) {
            const char* family = nullptr;
            const int read = sd().messageRead(message, "s", &family);
            if (read < 0) return unreadable;
            if (read == 0) break;
            // An unknown family is left out here rather than failing the call, so a member can
            // come back with fewer families than the host sent, or none.
            if (const auto known = toolkit::familyNamed(family)) member.families.push_back(*known);
        }
        // The first exit leaves the family array, the second the struct. Both are needed for the
        // next pass to stand at the next struct.
        if (sd().messageExitContainer(message) < 0 || sd().messageExitContainer(message) < 0) return unreadable;
        members.push_back(std::move(member));
    }
    return members;
}

foundation::Result<std::string> RunningHost::add(const std::string& kind, const std::string& family, const std::string& output,
                                                 const std::optional<desktop::Place>& place) {
    // Kept outside the lambda so that its c_str() stays valid while the message is filled; it
    // stays empty and unused without a place.
    const std::string anchor = place ? std::string(desktop::name(place->anchor)) : std::string();
    // From place only the anchor, x and y are sent; the output comes from the parameter in both
    // calls.
    auto reply = place ? callHost(bus_, "AddWidgetAt", [&](sd_bus_message* message) {
        return sd().messageAppend(message, "ssssdd", kind.c_str(), family.c_str(), output.c_str(), anchor.c_str(), place->x, place->y);
    })
                       : callHost(bus_, "AddWidget", [&](sd_bus_message* message) {
                             return sd().messageAppend(message, "sss", kind.c_str(), family.c_str(), output.c_str());
                         });
    if (!reply) return reply.failure();
    const char* id = nullptr;
    // The id points into the reply, which is released on return, hence the copy into a string.
    if (sd().messageRead(reply->get(), "s", &id) < 0 || id == nullptr) return unreadable;
    return std::string(id);
}

// Nothing is read from the reply: its arrival is the confirmation, and a failure passes on the
// reason from call. move, resize, setEditing and undo work the same way.
foundation::Result<void> RunningHost::remove(const std::string& id) {
    auto reply = callHost(bus_, "RemoveWidget", [&](sd_bus_message* message) { return sd().messageAppend(message, "s", id.c_str()); });
    if (!reply) return reply.failure();
    return {};
}

foundation::Result<void> RunningHost::move(const std::string& id, const desktop::Place& place) {
    // The string gives the NUL-terminated text that an "s" argument needs.
    const std::string anchor(desktop::name(place.anchor));
    auto reply = callHost(bus_, "MoveWidget", [&](sd_bus_message* message) {
        return sd().messageAppend(message, "sssdd", id.c_str(), place.output.c_str(), anchor.c_str(), place.x, place.y);
    });
    if (!reply) return reply.failure();
    return {};
}

foundation::Result<void> RunningHost::resize(const std::string& id, const std::string& family) {
    auto reply = callHost(bus_, "ResizeWidget", [&](sd_bus_message* message) {
        return sd().messageAppend(message, "ss", id.c_str(), family.c_str());
    });
    if (!reply) return reply.failure();
    return {};
}

foundation::Result<void> RunningHost::setEditing(bool on) {
    // sd-bus takes a "b" argument as an int, hence 1 or 0.
    auto reply = callHost(bus_, "SetEditing", [&](sd_bus_message* message) { return sd().messageAppend(message, "b", on ? 1 : 0); });
    if (!reply) return reply.failure();
    return {};
}

foundation::Result<void> RunningHost::undo() {
    auto reply = callHost(bus_, "Undo");
    if (!reply) return reply.failure();
    return {};
}

}  // namespace widgethost
