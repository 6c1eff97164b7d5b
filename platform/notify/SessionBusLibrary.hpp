#pragma once

#include <systemd/sd-bus.h>

namespace notify {

// The few sd-bus functions the platform's session-bus clients (notifications, the widget center) use, from libsystemd loaded when a notification is first posted
// or observed. Loading it costs about a millisecond (it brings its compression and crypto libraries), so
// a program that links the notifications but posts nothing, such as an extension answering a timeline,
// never pays for it. Every member is set, or the library is not available.
struct SessionBusLibrary {
    decltype(&::sd_bus_open_user) openUser = nullptr;
    decltype(&::sd_bus_close_unref) closeUnref = nullptr;
    decltype(&::sd_bus_process) process = nullptr;
    decltype(&::sd_bus_wait) wait = nullptr;
    decltype(&::sd_bus_emit_signal) emitSignal = nullptr;
    decltype(&::sd_bus_call_method_async) callMethodAsync = nullptr;
    decltype(&::sd_bus_message_read) messageRead = nullptr;
    decltype(&::sd_bus_message_is_method_error) messageIsMethodError = nullptr;
    decltype(&::sd_bus_add_match_async) addMatchAsync = nullptr;
    decltype(&::sd_bus_slot_unref) slotUnref = nullptr;
    decltype(&::sd_bus_is_open) isOpen = nullptr;
    // Method calls, for the platform's other session-bus clients (the widget center).
    decltype(&::sd_bus_message_new_method_call) messageNewMethodCall = nullptr;
    decltype(&::sd_bus_message_set_auto_start) messageSetAutoStart = nullptr;
    decltype(&::sd_bus_message_append) messageAppend = nullptr;
    decltype(&::sd_bus_call) call = nullptr;
    decltype(&::sd_bus_message_unref) messageUnref = nullptr;
    decltype(&::sd_bus_error_has_name) errorHasName = nullptr;
    decltype(&::sd_bus_error_free) errorFree = nullptr;
    // Replies that hold arrays and structures (the widget host's lists).
    decltype(&::sd_bus_message_enter_container) messageEnterContainer = nullptr;
    decltype(&::sd_bus_message_exit_container) messageExitContainer = nullptr;

    // The library, loaded once on first use (and kept for the life of the process); nothing when
    // libsystemd cannot be loaded or lacks one of the functions.
    static const SessionBusLibrary* get();
};

}  // namespace notify
