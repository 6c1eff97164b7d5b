#pragma once

#include "foundation/FileDescriptor.hpp"

namespace foundation {

// A way for any thread to wake one that sleeps in poll: an eventfd that becomes readable when signalled
// and stays so until cleared, so that a signal sent before the sleeper polls is never lost.
//
//   WakeUp wake;
//   // the sleeper:  pollfd fd{wake.descriptor(), POLLIN, 0}; poll(&fd, 1, -1); wake.clear();
//   // any thread:   wake.signal();
class WakeUp {
public:
    WakeUp();

    // False when the system gave no eventfd.
    explicit operator bool() const { return static_cast<bool>(fd_); }
    // The descriptor to poll for POLLIN.
    int descriptor() const { return fd_.get(); }
    void signal() const;
    // Takes every signal sent so far: the descriptor is no longer readable until the next.
    void clear() const;

private:
    FileDescriptor fd_;
};

}  // namespace foundation
