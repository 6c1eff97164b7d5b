#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace appintents {

// The main actor: the process's main thread. Work bound to it runs there, one piece at a time.
//
// run(body) runs body inline when called on the main thread; from any other thread it hands body to the
// main thread and waits for it to finish. The main thread takes handed-over work whenever it drains the
// mailbox (the extension's serve loop does so whenever notifyFD() becomes readable), so a thread that
// hops while nobody drains waits until someone does.
class MainActor {
public:
    static bool isMainThread();

    template <class Body>
    static auto run(Body&& body) -> std::invoke_result_t<Body&> {
        using Result = std::invoke_result_t<Body&>;
        if (isMainThread()) return body();
        if constexpr (std::is_void_v<Result>) {
            hop([&] { body(); });
        } else {
            std::optional<Result> result;
            hop([&] { result.emplace(body()); });
            return std::move(*result);
        }
    }

    // Runs every piece of work handed over so far. Main thread only; does nothing elsewhere.
    static void drain();
    // Drains repeatedly until stop() is true or timeout passes; for a main thread that has nothing else
    // to wait on.
    static void drainUntil(const std::function<bool()>& stop, std::chrono::milliseconds timeout);
    // A descriptor that is readable while work is waiting, for a main thread that polls.
    static int notifyFD();

private:
    static void hop(const std::function<void()>& work);
};

}  // namespace appintents
