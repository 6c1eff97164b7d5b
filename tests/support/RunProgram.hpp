#pragma once

#include "foundation/Process.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Runs programs for the tool tests, through foundation::Process: to completion with their output
// captured, or in the background with their standard output read line by line.
struct Finished {
    int status = -1;  // exit status, or 128 + signal; 127 (with the reason in err) when it could not start
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Reaps a child started some other way: exit status, or 128 + signal.
inline int statusOf(pid_t pid) {
    int status = 0;
    pid_t reaped;
    do reaped = ::waitpid(pid, &status, 0);
    while (reaped < 0 && errno == EINTR);
    if (reaped != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs args[0] (searched in PATH) with args, standard input from /dev/null. scratch is a folder the
// test owns (kept for callers; the output is read through pipes).
inline Finished run(std::vector<std::string> args, [[maybe_unused]] const std::filesystem::path& scratch) {
    foundation::Process::Options options;
    options.arguments = std::move(args);
    options.output = foundation::Process::Stream::pipe();
    options.error = foundation::Process::Stream::pipe();
    const auto result = foundation::Process::run(options, {}, std::nullopt);
    if (!result) return Finished{127, {}, result.reason()};
    return Finished{result->status.code(), result->output, result->error};
}

// A program running in the background whose standard output is read line by line.
class Background {
public:
    explicit Background(std::vector<std::string> args) {
        foundation::Process::Options options;
        options.arguments = std::move(args);
        options.output = foundation::Process::Stream::pipe();
        if (auto process = foundation::Process::start(options)) process_.emplace(std::move(*process));
    }

    // The next line of output without its newline; empty at end of output or after the timeout.
    std::string readLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            if (!process_ || !process_->output()) return {};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wanted{process_->output().get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[256];
            const ssize_t got = ::read(process_->output().get(), chunk, sizeof chunk);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (got <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Waits for the program to end and returns its exit status (or 128 + signal; 127 when it never started).
    int finish() {
        if (!process_) return 127;
        return process_->wait()->code();
    }

private:
    std::optional<foundation::Process> process_;
    std::string buffer_;
};
