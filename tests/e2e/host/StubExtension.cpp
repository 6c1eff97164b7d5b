// A misbehaving extension for the host's limit tests. Its behaviour is chosen by STUB_MODE:
//   hang       reads the request and never answers
//   balloon    reads the request and grows its resident memory without end
//   die        reads the request and is killed by a signal
//   exit       reads the request and exits with status 3
//   garbage    answers with a line that is not JSON
//   wrong-id   answers another request's id
//   silent-eof closes its output and keeps running
//   huge       answers with a line longer than any reply the host reads, without end

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main() {
    const char* mode = std::getenv("STUB_MODE");
    const std::string stubMode = mode ? mode : "";
    std::string request;
    if (!std::getline(std::cin, request)) return 0;

    if (stubMode == "hang") {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (stubMode == "balloon") {
        std::vector<char*> blocks;
        for (int i = 0; i < 2000; ++i) {  // bounded (2 GB) in case nobody stops it
            char* block = static_cast<char*>(std::malloc(1 << 20));
            if (block == nullptr) break;
            std::memset(block, 1, 1 << 20);
            blocks.push_back(block);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (stubMode == "die") raise(SIGKILL);
    if (stubMode == "exit") return 3;
    if (stubMode == "garbage") std::cout << "this is not a reply" << std::endl;
    if (stubMode == "wrong-id") std::cout << R"({"id": 12345, "ok": true, "entries": []})" << std::endl;
    if (stubMode == "silent-eof") close(1);
    if (stubMode == "huge") {
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 64 && std::cout.good(); ++i) std::cout << chunk << std::flush;
    }
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
