#pragma once

#include <chrono>
#include <cstddef>

namespace widgethost::serve {

// How many lines a log may write, so that no flood of events (refused requests, reloads asked on the bus,
// an extension's errors) can fill the disk the log is kept on: a burst of `burst` lines, then one more for
// each `every` that passes, up to the burst again. Lines beyond are counted, not written, and the count is
// given with the next line that is.
class LineBudget {
public:
    using Clock = std::chrono::steady_clock;

    LineBudget(std::size_t burst, Clock::duration every);

    struct Admission {
        bool write = false;
        std::size_t droppedBefore = 0;  // lines not written since the last that was; with write only
    };
    Admission take(Clock::time_point now);

private:
    std::size_t burst_;
    Clock::duration every_;
    std::size_t left_;
    Clock::time_point refilled_{};
    bool started_ = false;
    std::size_t dropped_ = 0;
};

}  // namespace widgethost::serve
