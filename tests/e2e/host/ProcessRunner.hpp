#pragma once

// Runs a program with arguments and extra environment, collecting its standard output, standard error and
// exit status, and how long it took.

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {});

}  // namespace e2e
