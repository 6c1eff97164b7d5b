/*
 * Carries a batch of requests to one extension process and collects the replies in order, turning
 * a failure into a message and an exit code. askAll takes up the kept session or has start launch
 * one, and afterwards moves it to kept_ or, with its input ended, to ending_. A session that
 * failed lands in neither, so it is destroyed on return and the next call starts afresh.
 */
#include "Host.hpp"

#include "Companions.hpp"
#include "ToolMain.hpp"

#include <filesystem>
#include <map>

namespace widgethost {
std::unique_ptr<ExtensionConnection> Host::start(const std::string& locale) {
    const std::filesystem::path executable =
        options_.extension.empty() ? extensionProgram() : std::filesystem::path(options_.extension);
    HostLimits limits;
    limits.requestTimeout = std::chrono::milliseconds(options_.timeoutMs);
    // The option counts units of 1024 * 1024 bytes: 256 gives 268435456.
    limits.memoryLimitBytes = static_cast<std::size_t>(options_.memoryLimitMB * 1024 * 1024);
    std::map<std::string, std::string> environment;
    // The extension's own locale (what its built-in texts are looked up in) follows the request's.
    if (!locale.empty()) environment["LC_ALL"] = locale;
    auto session = ExtensionConnection::start(executable, limits, environment);
    if (!session) {
        tools::fail(program, session.reason());
        return nullptr;
    }
    return std::move(*session);
}

Host::~Host() {
    if (ending_) ending_->close();
    if (kept_) kept_->close();
}

std::optional<std::vector<widgetkit::wire::Reply>> Host::askAll(const std::vector<widgetkit::wire::Request>& requests,
                                                                const std::string& locale, int& exitCode, bool lastMayBeRefused) {
    if (ending_) {
        ending_->close();
        ending_.reset();
    }
    std::unique_ptr<ExtensionConnection> session;
    // The locale is fixed in the environment at launch, so a kept run serves only calls with the
    // same one; any other is dropped by the reset below.
    if (kept_ && keptLocale_ == locale) session = std::move(kept_);
    kept_.reset();
    if (!session) session = start(locale);
    if (!session) {
        exitCode = exitFailure;
        return std::nullopt;
    }
    std::vector<widgetkit::wire::Reply> replies;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The second argument is true only for the last request of a run that is not kept: with
        // three requests, false, false, true.
        RequestOutcome outcome = session->request(requests[i], !keep_ && i + 1 == requests.size());
        if (outcome.failure != RequestFailure::none) {
            tools::fail(program, std::string(describe(outcome.failure)) + ": " + outcome.detail + "; the extension was stopped");
            exitCode = exitLimitOrCrash;
            return std::nullopt;
        }
        // With lastMayBeRefused and three requests, a refusal at index 2 is passed on as a reply,
        // while one at 0 or 1 ends the call.
        if (const auto* refusal = std::get_if<widgetkit::wire::Refusal>(&outcome.reply); refusal && !(lastMayBeRefused && i + 1 == requests.size())) {
            tools::fail(program, "the extension refused the request: " + refusal->error);
            exitCode = exitFailure;
            return std::nullopt;
        }
        replies.push_back(std::move(outcome.reply));
    }
    if (keep_) {
        kept_ = std::move(session);
        keptLocale_ = locale;
    } else {
        session->endInput();
        ending_ = std::move(session);
    }
    exitCode = 0;
    return replies;
}

}  // namespace widgethost
