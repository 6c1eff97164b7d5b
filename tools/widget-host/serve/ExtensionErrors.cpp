/*
 * Copies text written into a pipe to the event log, line by line, on its own thread. open() makes
 * the pipe and starts the thread, run() polls the pipe beside a stop descriptor, and the
 * destructor signals that descriptor and joins. Line length and line count are both capped.
 */
#include "ExtensionErrors.hpp"

#include "EventLog.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace widgethost::serve {

std::unique_ptr<ExtensionErrors> ExtensionErrors::open() {
    auto pipe = foundation::FileDescriptor::pipe();
    if (!pipe) return nullptr;
    auto errors = std::unique_ptr<ExtensionErrors>(new ExtensionErrors(std::move(*pipe)));
    if (!errors->stop_) return nullptr;
    // The raw pointer stays valid for the thread because the destructor joins before any member is
    // destroyed.
    errors->thread_ = std::thread([raw = errors.get()] { raw->run(); });
    return errors;
}

ExtensionErrors::ExtensionErrors(foundation::FileDescriptor::Pipe pipe)
    : read_(std::move(pipe.read)), write_(std::move(pipe.write)) {}

ExtensionErrors::~ExtensionErrors() {
    if (!thread_.joinable()) return;
    // The poll has no timeout, so a join without this signal could wait forever.
    stop_.signal();
    thread_.join();
}

void ExtensionErrors::run() {
    std::string line;
    bool cut = false;  // the rest of an overlong line is skipped up to its end
    std::size_t lines = 0;
    const auto log = [&] {
        ++lines;
        if (lines <= maxLines) logEvent("the extension says: " + line + (cut ? " [cut]" : ""));
        // Logged once, at line maxLines + 1; later lines are still read and dropped, so the pipe
        // keeps draining for its writers.
        if (lines == maxLines + 1) logEvent("the extension says more than " + std::to_string(maxLines) + " lines; the rest is not logged");
        line.clear();
        cut = false;
    };
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{read_.get(), POLLIN, 0}, {stop_.descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A stop wins over unread data, which is left in the pipe.
        if (fds[1].revents != 0) break;
        const ssize_t got = ::read(read_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // every writer has let go
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                log();
            } else if (line.size() < maxLine) {
                line += buffer[i];
            } else {
                cut = true;
            }
        }
    }
    // A last line with no newline is logged too, even after a stop.
    if (!line.empty()) log();
}

}  // namespace widgethost::serve
