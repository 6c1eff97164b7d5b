#pragma once

// HTTP spoken over a raw socket to 127.0.0.1, as any program on this machine could speak it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace rawhttp {

struct Answer {
    int status = 0;     // 0: the connection ended without an answer
    std::string head;   // the status line and headers
    std::string body;   // as sent (chunks not undone)
};

// A connected socket (closed with it), or one whose descriptor is -1.
class Socket {
public:
    explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool send(const std::string& text) const {
        return fd_ >= 0 && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // What arrives within timeout, up to the end of the connection, or until more than atMost bytes or
    // the text until are in.
    std::string receive(std::chrono::milliseconds timeout, std::size_t atMost = SIZE_MAX, const std::string& until = "") const {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (fd_ >= 0 && received.size() <= atMost && (until.empty() || received.find(until) == std::string::npos)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd ready{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) break;
            char chunk[4096];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            received.append(chunk, static_cast<std::size_t>(got));
        }
        return received;
    }
    // Whether the peer ends the connection (or resets it) within timeout; what it sends before is read
    // and dropped.
    bool closedWithin(std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd ready{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
            char chunk[4096];
            if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) return true;
        }
    }

private:
    int fd_;
};

inline Answer parse(const std::string& received) {
    Answer answer;
    const auto end = received.find("\r\n\r\n");
    answer.head = received.substr(0, end);
    if (end != std::string::npos) answer.body = received.substr(end + 4);
    if (received.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::atoi(received.c_str() + 9);
    return answer;
}

// Sends request as it stands to 127.0.0.1:port and reads the answer to the end of the connection.
inline Answer exchange(int port, const std::string& request) {
    const Socket socket(port);
    if (!socket.send(request)) return {};
    return parse(socket.receive(std::chrono::seconds(10)));
}

}  // namespace rawhttp
