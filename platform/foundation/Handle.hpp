#pragma once

// The one owner of the C objects the platform and the tools hold (SQLite connections and statements,
// Cairo, Pango, fontconfig, FreeType and GLib objects, sd-bus objects): it releases its object exactly once,
// with the library's own release function, whatever path leaves the scope. Descriptors have their own
// owner, FileDescriptor, since -1 and not null is their empty value.
//
//   using Connection = foundation::Handle<sqlite3, sqlite3_close_v2>;
//   Connection db(opened);   // sqlite3_close_v2(db) when db goes away

#include <memory>

namespace foundation {

namespace detail {

template <auto release>
struct Releaser {
    template <class T>
    void operator()(T* object) const noexcept {
        if (object) release(object);
    }
};

}  // namespace detail

template <class T, auto release>
using Handle = std::unique_ptr<T, detail::Releaser<release>>;

}  // namespace foundation
