#pragma once

// What an operation gives back when it can fail in a way its caller must handle: its value, or the reason
// it failed, a sentence a person can read.
//
//   foundation::Result<Catalog> read(const Text& text) {
//       if (text.empty()) return foundation::Failure{"the catalog is empty"};
//       return Catalog{...};
//   }
//   auto catalog = read(text);
//   if (!catalog) report(catalog.reason());
//   else use(*catalog);

#include <string>
#include <utility>
#include <variant>

namespace foundation {

// Why an operation failed.
struct Failure {
    std::string reason;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only for a result that is ok.
    T& operator*() & { return std::get<0>(state_); }
    const T& operator*() const& { return std::get<0>(state_); }
    T&& operator*() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }

    // Why it failed; only for a result that is not ok.
    const std::string& reason() const { return std::get<1>(state_).reason; }

private:
    std::variant<T, Failure> state_;
};

}  // namespace foundation
