#pragma once

// A GLib main loop on a context and thread of its own, for a test to attach sources to before it runs:
//
//   LoopThread loop;
//   server.start(loop.context());
//   loop.run();
//   ...
//   loop.quit();  // then stop what was attached
#include <glib.h>

#include <thread>

class LoopThread {
public:
    LoopThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, false)) {}
    ~LoopThread() {
        quit();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    GMainContext* context() const { return context_; }
    void run() {
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    // Waits for the loop to end; what was attached to it may be stopped from this thread afterwards.
    void quit() {
        if (!thread_.joinable()) return;
        // From the loop itself, so that a quit before the loop has started running is not lost.
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
    }

    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
};
