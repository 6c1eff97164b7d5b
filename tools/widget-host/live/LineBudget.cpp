#include "LineBudget.hpp"

#include <algorithm>

namespace widgethost::serve {

LineBudget::LineBudget(std::size_t burst, Clock::duration every) : burst_(burst), every_(every), left_(burst) {}

LineBudget::Admission LineBudget::take(Clock::time_point now) {
    if (!started_) {
        started_ = true;
        refilled_ = now;
    }
    // Whole steps only: the part of a step that has passed counts towards the next line.
    if (const auto steps = static_cast<std::size_t>((now - refilled_) / every_); steps > 0) {
        left_ = std::min(burst_, left_ + steps);
        refilled_ += every_ * static_cast<long>(steps);
        if (left_ == burst_) refilled_ = now;
    }
    if (left_ == 0) {
        ++dropped_;
        return {};
    }
    --left_;
    const Admission admitted{true, dropped_};
    dropped_ = 0;
    return admitted;
}

}  // namespace widgethost::serve
