/*
 * Carries work from other threads to the main thread through one process-wide mailbox. hop()
 * queues a pointer to a job on its own stack, signals the descriptor and blocks on a future.
 * drain() pops the jobs in order, runs them and fulfils their promises, which lets the waiting
 * threads go on.
 */
#include "appintents/MainActor.hpp"

#include "foundation/WakeUp.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <mutex>

namespace appintents {
namespace {

struct Job {
    const std::function<void()>* work;
    std::promise<void> done;
};

// The main thread's mailbox: work handed over by other threads, and its signal.
struct Mailbox {
    std::mutex mutex;
    std::deque<Job*> jobs;
    foundation::WakeUp arrived;
};

Mailbox& mailbox() {
    static Mailbox box;
    return box;
}

}  // namespace

bool MainActor::isMainThread() {
    // On Linux the main thread's thread id is the process id.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

int MainActor::notifyFD() { return mailbox().arrived.descriptor(); }

void MainActor::hop(const std::function<void()>& work) {
    Mailbox& box = mailbox();
    Job job{&work, {}};
    std::future<void> finished = job.done.get_future();
    {
        std::lock_guard lock(box.mutex);
        box.jobs.push_back(&job);
    }
    box.arrived.signal();
    finished.get();  // rethrows what the body threw
}

void MainActor::drain() {
    if (!isMainThread()) return;
    Mailbox& box = mailbox();
    // Cleared before the queue is read: clearing after the last look could wipe the signal of a
    // job queued in between.
    box.arrived.clear();
    for (;;) {
        Job* job = nullptr;
        {
            // Held only for the pop, so other threads can queue work while a body runs.
            std::lock_guard lock(box.mutex);
            if (box.jobs.empty()) return;
            job = box.jobs.front();
            box.jobs.pop_front();
        }
        try {
            (*job->work)();
            job->done.set_value();
        } catch (...) {
            job->done.set_exception(std::current_exception());
        }
    }
}

void MainActor::drainUntil(const std::function<bool()>& stop, std::chrono::milliseconds timeout) {
    if (!isMainThread()) return;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!stop()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd fd{notifyFD(), POLLIN, 0};
        // Waits 5 ms at most, so stop() is asked again even when no job arrives; with 3 ms left it
        // waits 3.
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 5)));
        drain();
    }
}

}  // namespace appintents
