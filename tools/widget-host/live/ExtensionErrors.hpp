#pragma once

#include "foundation/FileDescriptor.hpp"
#include "foundation/WakeUp.hpp"

#include <cstddef>
#include <memory>
#include <thread>

namespace widgethost::serve {

// What a running extension writes to its standard error, taken into the host's log: one event a line,
// escaped as the log escapes everything from outside, a line cut at maxLine bytes, and at most maxLines
// lines for one run of the extension (then one line says the rest is not logged), so that an extension
// can neither forge the log nor fill it. A thread of its own reads the pipe, so that the extension never
// waits on a full pipe while the host waits on it. Past maxLines lines, or maxBytes bytes, the rest is
// drained a pipe's worth at a time, drainEvery: an extension that writes without end then waits on its
// full pipe (and, should it not answer meanwhile, breaks the time limit of its request) instead of
// costing the host a core.
class ExtensionErrors {
public:
    static constexpr std::size_t maxLine = 1000;
    static constexpr std::size_t maxLines = 100;
    static constexpr std::size_t maxBytes = 1024 * 1024;
    static constexpr int drainEveryMilliseconds = 100;

    // Nothing when no pipe can be made.
    static std::unique_ptr<ExtensionErrors> open();
    // Stops reading (whatever still holds the pipe's other end) and ends the thread.
    ~ExtensionErrors();

    // The end to give the extension as its standard error; closeWriteEnd() once it has started with it,
    // so that the pipe ends when the extension (and whatever it started) has let go of it.
    int writeEnd() const { return write_.get(); }
    void closeWriteEnd() { write_.reset(); }

    ExtensionErrors(const ExtensionErrors&) = delete;
    ExtensionErrors& operator=(const ExtensionErrors&) = delete;

private:
    explicit ExtensionErrors(foundation::FileDescriptor::Pipe pipe);
    void run();

    foundation::FileDescriptor read_;
    foundation::FileDescriptor write_;
    foundation::WakeUp stop_;  // signalled to end the thread
    std::thread thread_;
};

}  // namespace widgethost::serve
