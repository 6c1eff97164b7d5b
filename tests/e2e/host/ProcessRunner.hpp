#pragma once

// Runs a program with arguments and extra environment, collecting its standard output, standard error and
// exit status, and how long it took. Programs run through foundation::Process: in a process group of
// their own that ends with them, killed if this test program dies.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
class Process;
}

namespace e2e {

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal; 127 (with the reason in err) when it could not start
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

// A process left running while the test does something else; its standard output is read line by line.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& arguments);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Waits up to timeout for the next line of output; empty when none came.
    std::string readLine(std::chrono::milliseconds timeout);
    // Waits up to timeout for the process to end, killing it then; the rest of its output and its status.
    ProcessResult finish(std::chrono::milliseconds timeout);

private:
    std::unique_ptr<foundation::Process> process_;
    std::string startError_;
    std::string buffered_;
};

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {});

}  // namespace e2e
