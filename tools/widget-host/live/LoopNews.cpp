#include "LoopNews.hpp"

#include <glib.h>

#include <atomic>

namespace widgethost::serve {

// Held by the LoopNews and by each piece of news on its way, so that the last of them lets the context go.
struct LoopNews::State {
    State(GMainContext* loopContext, std::function<void()> callback)
        : context(g_main_context_ref(loopContext ? loopContext : g_main_context_default())), onNews(std::move(callback)) {}
    ~State() { g_main_context_unref(context); }

    GMainContext* context;
    std::function<void()> onNews;  // emptied, on the loop's thread, when the news has no one to go to
    std::atomic<bool> onItsWay{false};
};

LoopNews::LoopNews(GMainContext* context, std::function<void()> onNews)
    : state_(std::make_shared<State>(context, std::move(onNews))) {}

LoopNews::~LoopNews() { state_->onNews = nullptr; }

void LoopNews::give() {
    if (state_->onItsWay.exchange(true)) return;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            auto& state = **static_cast<std::shared_ptr<State>*>(data);
            state.onItsWay = false;
            if (state.onNews) state.onNews();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<State>(state_), [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    g_source_attach(source, state_->context);
    g_source_unref(source);
}

}  // namespace widgethost::serve
