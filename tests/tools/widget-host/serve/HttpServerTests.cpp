// The HTTP server's bounds, with limits small enough to watch: the deadline for a request, idle
// connections, the cap on connections, answers given later from another thread, event streams, and what
// a stop does to connections still waiting.

#include "HttpServer.hpp"

#include "support/LoopThread.hpp"
#include "support/RawHttp.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using widgethost::serve::HttpRequest;
using widgethost::serve::HttpResponse;
using widgethost::serve::HttpServer;
using Clock = std::chrono::steady_clock;

namespace {

// A server whose handler answers /now at once, keeps the reply of /later for the test, and opens an event
// stream on /stream that sends "data: N" for each update.
class HttpServerBounds : public ::testing::Test {
protected:
    void start(HttpServer::Limits limits) {
        server_ = std::make_unique<HttpServer>(limits, widgethost::serve::HttpFields{{"X-Every", "answer"}},
                                               [this](const HttpRequest& request, const HttpServer::Reply& reply) { return answer(request, reply); });
        const auto bound = server_->bind(0);
        ASSERT_TRUE(bound) << bound.reason();
        server_->start(loop_.context());
        loop_.run();
    }
    void TearDown() override {
        loop_.quit();
        if (server_) server_->stop();
    }

    HttpServer::Answer answer(const HttpRequest& request, const HttpServer::Reply& reply) {
        if (request.path == "/later") {
            const std::lock_guard lock(mutex_);
            later_.push_back(reply);
            return HttpServer::Later{};
        }
        if (request.path == "/stream")
            return HttpServer::EventStream{"data: first\n\n", [this] { return "data: " + std::to_string(++updates_) + "\n\n"; }, [this] { ++closed_; }};
        return HttpResponse{200, "text/plain", "now " + request.queryValue("n")};
    }

    std::string request(const std::string& path, bool close = true) const {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
    }
    int port() const { return server_->port(); }
    std::size_t waitingLater() {
        const std::lock_guard lock(mutex_);
        return later_.size();
    }

    LoopThread loop_;
    std::unique_ptr<HttpServer> server_;
    std::mutex mutex_;
    std::vector<HttpServer::Reply> later_;
    std::atomic<int> updates_{0};
    std::atomic<int> closed_{0};
};

TEST_F(HttpServerBounds, APeerTricklingARequestIsCutOffAtTheDeadlineAndSoIsAnIdleConnection) {
    HttpServer::Limits limits;
    limits.request = 1s;
    limits.idle = 5s;
    start(limits);

    // A byte every 100 ms keeps the connection busy, but the request never arrives whole in time.
    const rawhttp::Socket trickling(port());
    const auto opened = Clock::now();
    bool cut = false;
    for (const char c : request("/now") + std::string(100, 'x')) {
        if (!trickling.send(std::string(1, c)) || trickling.closedWithin(100ms)) {
            cut = true;
            break;
        }
    }
    EXPECT_TRUE(cut);
    EXPECT_GE(Clock::now() - opened, 900ms);
    EXPECT_LT(Clock::now() - opened, 3s);

    // A kept-alive connection answered once has the same time for its next request.
    const rawhttp::Socket idle(port());
    ASSERT_TRUE(idle.send(request("/now?n=1", false)));
    EXPECT_EQ(rawhttp::parse(idle.receive(1s, SIZE_MAX, "now 1")).status, 200);
    EXPECT_TRUE(idle.closedWithin(3s));
}

// Beyond the cap a connection waits in the system's queue, costing the server nothing, until one closes.
TEST_F(HttpServerBounds, ConnectionsBeyondTheCapWaitTheirTurnAndEveryAnswerHasTheServersHeaders) {
    HttpServer::Limits limits;
    limits.connections = 4;
    start(limits);
    std::optional<rawhttp::Socket> fifth;
    {
        std::vector<rawhttp::Socket> held;
        for (int i = 0; i < 4; ++i) {
            held.emplace_back(port());
            ASSERT_TRUE(held.back().send("GET /now HTTP/1.1\r\n"));  // a request begun, never ended
        }
        std::this_thread::sleep_for(200ms);
        fifth.emplace(port());
        ASSERT_TRUE(fifth->send(request("/now?n=7")));
        EXPECT_EQ(fifth->receive(500ms), "");
    }
    const auto answer = rawhttp::parse(fifth->receive(2s));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "now 7");
    EXPECT_NE(answer.head.find("X-Every: answer"), std::string::npos) << answer.head;
}

TEST_F(HttpServerBounds, AnAnswerGivenLaterWaitsWithoutHoldingUpTheOthers) {
    start({});
    const rawhttp::Socket waiting(port());
    ASSERT_TRUE(waiting.send(request("/later")));
    const auto deadline = Clock::now() + 5s;
    while (waitingLater() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(waitingLater(), 1u);

    const auto asked = Clock::now();
    EXPECT_EQ(rawhttp::exchange(port(), request("/now?n=2")).body, "now 2");
    EXPECT_LT(Clock::now() - asked, 1s);

    std::thread([reply = later_.front()] { reply(HttpResponse{202, "text/plain", "later"}); }).join();
    const auto answer = rawhttp::parse(waiting.receive(5s));
    EXPECT_EQ(answer.status, 202);
    EXPECT_EQ(answer.body, "later");
}

TEST_F(HttpServerBounds, StreamsSendEachUpdateAndStoppingAnswersWhatIsOwedAndEndsThem) {
    HttpServer::Limits limits;
    limits.eventStreams = 2;
    start(limits);
    std::vector<rawhttp::Socket> streams;
    for (int i = 0; i < 3; ++i) {
        streams.emplace_back(port());
        ASSERT_TRUE(streams.back().send(request("/stream", false)));
    }
    std::vector<std::string> opened;
    for (std::size_t i = 0; i < 3; ++i) opened.push_back(streams[i].receive(2s, SIZE_MAX, i < 2 ? "data: first" : "\r\n\r\n"));
    EXPECT_NE(opened[0].find("data: first"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("data: first"), std::string::npos) << opened[1];
    EXPECT_EQ(rawhttp::parse(opened[2]).status, 503) << "beyond the cap on streams";
    EXPECT_EQ(closed_, 1) << "a stream refused is closed too";

    server_->post([this] { server_->updateStreams(); });
    for (int i = 0; i < 2; ++i) {
        const std::string update = streams[static_cast<std::size_t>(i)].receive(2s, SIZE_MAX, "\n\n");
        EXPECT_NE(update.find("data: "), std::string::npos) << update;
    }

    const rawhttp::Socket owed(port());
    ASSERT_TRUE(owed.send(request("/later")));
    const auto deadline = Clock::now() + 5s;
    while (waitingLater() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);

    loop_.quit();
    server_->stop();
    EXPECT_EQ(rawhttp::parse(owed.receive(2s)).status, 503);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(streams[static_cast<std::size_t>(i)].closedWithin(2s));
    EXPECT_EQ(closed_, 3);
    // A reply after the stop goes nowhere.
    later_.front()(HttpResponse{200, "text/plain", "too late"});
}

}  // namespace
