/*
 * Fills a table of function pointers from libsystemd at run time, so callers reach sd-bus through
 * the table instead of linking against the library. The first call to get() opens the library and
 * looks up each function by its exported name; later calls return the same pointer. Callers must
 * check that pointer for null before using any member.
 */
#include "notify/SessionBusLibrary.hpp"

#include <dlfcn.h>

namespace notify {
namespace {

// Function is deduced from the field passed in, so the address dlsym returns takes that field's
// exact signature. A missing symbol leaves the field null and gives false.
template <class Function>
bool resolve(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(dlsym(library, name));
    return into != nullptr;
}

}  // namespace

const SessionBusLibrary* SessionBusLibrary::get() {
    // A function-local static is initialised once, even when several threads call at the same
    // time. A failure is remembered too: after a null result the load is not tried again.
    static const SessionBusLibrary* const loaded = []() -> const SessionBusLibrary* {
        void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        // Static, because its address outlives this lambda and is handed to every caller.
        static SessionBusLibrary functions;
        // The chain stops at the first missing function, leaving the later fields null, so the
        // table is handed out only when complete.
        const bool complete = resolve(library, "sd_bus_open_user", functions.openUser) &&
                              resolve(library, "sd_bus_close_unref", functions.closeUnref) &&
                              resolve(library, "sd_bus_process", functions.process) &&
                              resolve(library, "sd_bus_wait", functions.wait) &&
                              resolve(library, "sd_bus_emit_signal", functions.emitSignal) &&
                              resolve(library, "sd_bus_call_method_async", functions.callMethodAsync) &&
                              resolve(library, "sd_bus_message_read", functions.messageRead) &&
                              resolve(library, "sd_bus_message_is_method_error", functions.messageIsMethodError) &&
                              resolve(library, "sd_bus_add_match_async", functions.addMatchAsync) &&
                              resolve(library, "sd_bus_slot_unref", functions.slotUnref) &&
                              resolve(library, "sd_bus_is_open", functions.isOpen) &&
                              resolve(library, "sd_bus_message_new_method_call", functions.messageNewMethodCall) &&
                              resolve(library, "sd_bus_message_set_auto_start", functions.messageSetAutoStart) &&
                              resolve(library, "sd_bus_message_append", functions.messageAppend) &&
                              resolve(library, "sd_bus_call", functions.call) &&
                              resolve(library, "sd_bus_message_unref", functions.messageUnref) &&
                              resolve(library, "sd_bus_error_has_name", functions.errorHasName) &&
                              resolve(library, "sd_bus_error_free", functions.errorFree) &&
                              resolve(library, "sd_bus_message_enter_container", functions.messageEnterContainer) &&
                              resolve(library, "sd_bus_message_exit_container", functions.messageExitContainer);
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

}  // namespace notify
