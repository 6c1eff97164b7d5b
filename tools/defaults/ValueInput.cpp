#include "ValueInput.hpp"

#include "foundation/FileDescriptor.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace defaults {
namespace {

// The descriptor input is read from: a file it opened and closes, or standard input, borrowed and never closed.
class InputDescriptor {
public:
    InputDescriptor(int fd, bool owned) : borrowed_(owned ? -1 : fd), owned_(owned ? fd : -1) {}
    int get() const { return owned_ ? owned_.get() : borrowed_; }

private:
    int borrowed_;
    foundation::FileDescriptor owned_;
};

ValueInput problem(std::string text) { return {std::nullopt, std::move(text)}; }

// How long a FIFO named as the input may go without a writer, in seconds.
constexpr int fifoWriterWait = 10;

}  // namespace

ValueInput readValueInput(const std::string& name, std::size_t maximumSize) {
    const bool standardInput = name == "-";
    const std::string shown = standardInput ? "standard input" : "'" + name + "'";
    if (standardInput && ::fcntl(0, F_GETFD) == -1) return problem("standard input is closed");
    // A named file is opened without waiting: opening a FIFO would otherwise wait for a writer, silently.
    const InputDescriptor input(standardInput ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), !standardInput);
    if (input.get() < 0) {
        if (errno == ENOENT) return problem(shown + " does not exist");
        return problem("cannot open " + shown + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(input.get(), &info) != 0) return problem("cannot read " + shown + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return problem(shown + " is a folder, not a file");
    if (!standardInput && S_ISFIFO(info.st_mode)) {
        // Read at once, a FIFO without a writer would look empty: its writer is waited for, for a while.
        pollfd wanted{input.get(), POLLIN, 0};
        int ready;
        do ready = ::poll(&wanted, 1, fifoWriterWait * 1000);
        while (ready < 0 && errno == EINTR);
        if (ready == 0)
            return problem("nothing was written to " + shown + " within " + std::to_string(fifoWriterWait) + " seconds");
    }

    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(input.get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking pipe or terminal: wait for more
                pollfd wanted{input.get(), POLLIN, 0};
                ::poll(&wanted, 1, -1);
                continue;
            }
            if (errno == EISDIR) return problem(shown + " is a folder, not a file");
            return problem("cannot read " + shown + ": " + std::strerror(errno));
        }
        if (static_cast<std::size_t>(got) > maximumSize - bytes.size())
            return problem(shown + " is larger than the largest value the store keeps (" + std::to_string(maximumSize) + " bytes)");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return {std::move(bytes), {}};
}

}  // namespace defaults
