#include "ExtensionErrors.hpp"

#include "EventLog.hpp"

#include <sys/eventfd.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace widgethost::serve {

std::unique_ptr<ExtensionErrors> ExtensionErrors::open() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    foundation::FileDescriptor read(ends[0]);
    foundation::FileDescriptor write(ends[1]);
    foundation::FileDescriptor stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop) return nullptr;
    return std::unique_ptr<ExtensionErrors>(new ExtensionErrors(std::move(read), std::move(write), std::move(stop)));
}

ExtensionErrors::ExtensionErrors(foundation::FileDescriptor read, foundation::FileDescriptor write, foundation::FileDescriptor stop)
    : read_(std::move(read)), write_(std::move(write)), stop_(std::move(stop)) {
    thread_ = std::thread([this] { run(); });
}

ExtensionErrors::~ExtensionErrors() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
    thread_.join();
}

void ExtensionErrors::run() {
    std::string line;
    bool cut = false;  // the rest of an overlong line is skipped up to its end
    std::size_t lines = 0;
    const auto log = [&] {
        ++lines;
        if (lines <= maxLines) logEvent("the extension says: " + line + (cut ? " [cut]" : ""));
        if (lines == maxLines + 1) logEvent("the extension says more than " + std::to_string(maxLines) + " lines; the rest is not logged");
        line.clear();
        cut = false;
    };
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{read_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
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
    if (!line.empty()) log();
}

}  // namespace widgethost::serve
