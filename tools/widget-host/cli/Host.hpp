#pragma once

#include "HostOptions.hpp"
#include "ExtensionConnection.hpp"

#include "widgetkit/WireMessages.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace widgethost {

// Starts the extension afresh for each call and tells the person on stderr what went wrong, if anything.
// After the last reply of a call the extension's input is closed and the host goes on at once; the run
// is waited for at the next call or when the host ends.
// Each call's extension runs in a process group of its own that ends with the call (ExtensionConnection),
// unless the host is told to keep it: then one run serves every later call in the same locale, and a
// run that fails is stopped and replaced by a fresh one at the next call.
class Host {
public:
    explicit Host(HostOptions options) : options_(std::move(options)) {}
    // Waits for the last run of the extension to end (or ends it, past the time limit).
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Keeps the extension running between calls (a command that asks for many pictures); it ends with
    // the host.
    void keepExtensionRunning() { keep_ = true; }

    // Sends the requests in order to one run of the extension and returns their answers, or nothing with
    // the reason on stderr (a refusal among them, a failure) and the exit code to end with in exitCode.
    // Each answer is the alternative of widgetkit::wire::Reply its request asks for; with lastMayBeRefused,
    // the last one may be the extension's refusal instead, for the caller to weigh.
    std::optional<std::vector<widgetkit::wire::Reply>> askAll(const std::vector<widgetkit::wire::Request>& requests,
                                                             const std::string& locale, int& exitCode, bool lastMayBeRefused = false);
    // One request's answer, of type Answer (widgetkit::wire::CatalogReply, ...).
    template <class Answer>
    std::optional<Answer> ask(const widgetkit::wire::Request& request, const std::string& locale, int& exitCode) {
        auto replies = askAll({request}, locale, exitCode);
        if (!replies) return std::nullopt;
        return std::get<Answer>(std::move(replies->front()));
    }

private:
    std::unique_ptr<ExtensionConnection> start(const std::string& locale);

    HostOptions options_;
    bool keep_ = false;
    std::unique_ptr<ExtensionConnection> kept_;
    // A run whose input is closed: it ends while the host prints what it got, and is waited for after.
    std::unique_ptr<ExtensionConnection> ending_;
    std::string keptLocale_;
};

}  // namespace widgethost
