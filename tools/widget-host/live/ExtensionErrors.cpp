#include "ExtensionErrors.hpp"

#include "EventLog.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace widgethost::serve {

std::unique_ptr<ExtensionErrors> ExtensionErrors::open() {
    auto pipe = foundation::FileDescriptor::pipe();
    if (!pipe) return nullptr;
    auto errors = std::unique_ptr<ExtensionErrors>(new ExtensionErrors(std::move(*pipe)));
    if (!errors->stop_) return nullptr;
    errors->thread_ = std::thread([raw = errors.get()] { raw->run(); });
    return errors;
}

ExtensionErrors::ExtensionErrors(foundation::FileDescriptor::Pipe pipe)
    : read_(std::move(pipe.read)), write_(std::move(pipe.write)) {}

ExtensionErrors::~ExtensionErrors() {
    if (!thread_.joinable()) return;
    stop_.signal();
    thread_.join();
}

void ExtensionErrors::run() {
    std::string line;
    bool cut = false;  // the rest of an overlong line is skipped up to its end
    std::size_t lines = 0;
    std::size_t bytes = 0;
    bool draining = false;  // past the bounds: what comes is dropped
    bool told = false;      // that it is
    const auto log = [&] {
        ++lines;
        logEvent("the extension says: " + line + (cut ? " [cut]" : ""));
        line.clear();
        cut = false;
    };
    // Said once, when something beyond the bounds has come.
    const auto tell = [&] {
        if (told) return;
        told = true;
        logNotice("the extension says more than " + std::to_string(lines) + " lines (" + std::to_string(bytes / 1024) +
                  " KiB); the rest of what it says is not logged");
    };
    static constexpr std::size_t bufferSize = 64 * 1024;  // a pipe's worth
    std::string buffer(bufferSize, '\0');
    for (;;) {
        pollfd fds[2] = {{read_.get(), POLLIN, 0}, {stop_.descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;
        const ssize_t got = ::read(read_.get(), buffer.data(), bufferSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // every writer has let go
        bytes += static_cast<std::size_t>(got);
        if (draining) {
            tell();
            // Read and dropped, at a pace that costs nothing: until the pause is over or the host stops.
            pollfd stop{stop_.descriptor(), POLLIN, 0};
            if (::poll(&stop, 1, drainEveryMilliseconds) != 0) break;
            continue;
        }
        const char* const end = buffer.data() + got;
        for (const char* at = buffer.data(); at < end;) {
            if (draining) {
                tell();
                break;
            }
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            const char* stop = newline ? newline : end;
            const std::size_t room = maxLine - line.size();
            const std::size_t length = static_cast<std::size_t>(stop - at);
            line.append(at, std::min(room, length));
            if (length > room) cut = true;
            at = newline ? newline + 1 : end;
            if (newline) log();
            draining = lines == maxLines || bytes > maxBytes;
        }
    }
    // A last line without its end: logged, or, past the bounds, left out.
    if (!line.empty()) draining ? tell() : log();
}

}  // namespace widgethost::serve
