// A child for the Process tests:
//   process_probe fds                  prints the descriptors it has open, in order
//   process_probe hold MIB             touches MIB MiB of memory, prints "held", then sleeps
//   process_probe start-sleeper MODE   starts `sleep 60` through Process (MODE "die": killed when this
//                                      process dies; "stay": not), prints its pid, then sleeps
#include "foundation/Process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fds") {
        std::string open;
        for (int fd = 0; fd < 4096; ++fd)
            if (::fcntl(fd, F_GETFD) >= 0) open += (open.empty() ? "" : " ") + std::to_string(fd);
        std::cout << open << std::endl;
        return 0;
    }
    if (mode == "hold" && argc == 3) {
        const std::size_t bytes = std::strtoul(argv[2], nullptr, 10) << 20;
        std::vector<char> held(bytes);
        std::memset(held.data(), 1, held.size());
        std::cout << "held" << std::endl;
        for (;;) ::pause();
    }
    if (mode == "start-sleeper" && argc == 3) {
        foundation::Process::Options options;
        options.arguments = {"sleep", "60"};
        options.dieWithParent = std::string(argv[2]) == "die";
        auto sleeper = foundation::Process::start(options);
        if (!sleeper) {
            std::cerr << sleeper.reason() << std::endl;
            return 1;
        }
        std::cout << sleeper->pid() << std::endl;
        for (;;) ::pause();
    }
    std::cerr << "usage: process_probe fds | hold MIB | start-sleeper die|stay\n";
    return 2;
}
