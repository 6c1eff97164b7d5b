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
//
// Result<void> is an operation that gives back nothing but can fail; `return {};` is its success. Where
// callers tell failures apart by kind rather than read them, the kind takes Failure's place:
// Result<Store, StoreFailure>, with failure() in place of reason(); a kind that also carries a sentence
// (a member `reason`) keeps reason() too.

#include <concepts>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace foundation {

// Why an operation failed.
struct Failure {
    std::string reason;
};

// A failure's kind that says why in a sentence, as Failure does.
template <class Why>
concept hasReason = requires(const Why& why) {
    { why.reason } -> std::convertible_to<const std::string&>;
};

template <class T, class Why = Failure>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Why failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only for a result that is ok.
    T& operator*() & { return std::get<0>(state_); }
    const T& operator*() const& { return std::get<0>(state_); }
    T&& operator*() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }

    // The value, for callers to whom a failure is a fault (a test, a benchmark): a result that is not ok
    // throws std::runtime_error with its reason.
    T& value() & {
        check();
        return std::get<0>(state_);
    }
    T&& value() && {
        check();
        return std::get<0>(std::move(state_));
    }

    // Why it failed; only for a result that is not ok.
    const Why& failure() const { return std::get<1>(state_); }
    const std::string& reason() const requires hasReason<Why> { return failure().reason; }

    // A result is equal to a value when it holds that value.
    friend bool operator==(const Result& result, const T& value) requires std::equality_comparable<T> {
        return result.ok() && *result == value;
    }

private:
    void check() const {
        if (ok()) return;
        if constexpr (hasReason<Why>) throw std::runtime_error(failure().reason);
        else throw std::runtime_error("the operation failed");
    }

    std::variant<T, Why> state_;
};

template <class Why>
class [[nodiscard]] Result<void, Why> {
public:
    Result() = default;
    Result(Why failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }

    // Why it failed; only for a result that is not ok.
    const Why& failure() const { return *failure_; }
    const std::string& reason() const requires hasReason<Why> { return failure_->reason; }

private:
    std::optional<Why> failure_;
};

}  // namespace foundation
