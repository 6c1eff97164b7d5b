#pragma once

#include <functional>
#include <memory>

typedef struct _GMainContext GMainContext;

namespace widgethost::serve {

// News that another thread gives a GLib loop: however often it is given before the loop takes it, onNews
// runs once, on the loop's thread. Made and destroyed on that thread (news still on its way then is
// dropped); given from any.
class LoopNews {
public:
    // context: nothing for the default one.
    LoopNews(GMainContext* context, std::function<void()> onNews);
    ~LoopNews();

    void give();

    LoopNews(const LoopNews&) = delete;
    LoopNews& operator=(const LoopNews&) = delete;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace widgethost::serve
