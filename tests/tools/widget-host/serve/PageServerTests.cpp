// The live page's server over raw HTTP, spoken as any program on this machine could speak it: what it
// answers, and what it refuses before any page handler runs (the token, the Host header, where an action
// comes from, methods, bodies, paths).

#include "AccessToken.hpp"
#include "DesktopKeeper.hpp"
#include "LiveDesktop.hpp"
#include "PageServer.hpp"

#include "support/LoopThread.hpp"
#include "support/RawHttp.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>
#include <memory>
#include <string>

using namespace widgethost::serve;
using rawhttp::Answer;
using rawhttp::exchange;

namespace {

// One live desktop with no extension, and its page server, for every test here.
class PageServerTest : public ::testing::Test {
protected:
    // Runs once before the first test, so the tests share one server on one port, and whatever a
    // test leaves behind in it is there for the next. The order follows the constructors: the
    // keeper is given the desktop and the loop's context, the server is given the desktop, the
    // keeper and the token.
    static void SetUpTestSuite() {
        // The factory fails whenever it is asked for a connection, and the assertion below still
        // expects a desktop: the host must come up without an extension.
        desktop_ = LiveDesktop::make({}, [](int) {
            return foundation::Result<std::unique_ptr<widgethost::ExtensionConnection>>(
                foundation::Failure{"no extension in this test"});
        });
        ASSERT_TRUE(desktop_);
        token_ = AccessToken::generate();
        ASSERT_TRUE(token_);
        loop_ = std::make_unique<LoopThread>();
        keeper_ = std::make_unique<DesktopKeeper>(*desktop_, std::nullopt, loop_->context());
        keeper_->start();
        server_ = std::make_unique<PageServer>(*desktop_, *keeper_, *token_);
        // Port 0 lets the system choose a free port, so runs side by side do not collide. The
        // number is known after this call, which is why the tests read it through port().
        const auto bound = server_->bind(0);
        ASSERT_TRUE(bound) << bound.reason();
        server_->start(loop_->context());
        // This returns while the loop goes on elsewhere: the tests run after it, and the loop is
        // told to quit at teardown.
        loop_->run();
    }
    // The loop is told to quit before the server is stopped, then each object goes before those it
    // was constructed from: server, keeper, loop, desktop.
    static void TearDownTestSuite() {
        loop_->quit();
        server_->stop();
        server_.reset();
        keeper_.reset();
        loop_.reset();
        desktop_.reset();
    }

    static int port() { return server_->port(); }
    static std::string token() { return token_->text(); }
    static std::string host() { return "127.0.0.1:" + std::to_string(port()); }

    // A request with the right Host and Connection: close, then extra header lines, then body.
    static std::string request(const std::string& line, const std::string& headers = "", const std::string& body = "") {
        // The line comes without its HTTP version, and each extra header must bring its own \r\n.
        // The blank line that ends the head is added last, after any Content-Length.
        std::string text = line + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n" + headers;
        // An empty body sends no Content-Length at all, as with the GET requests and the DELETE
        // case.
        if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }

    // Static because GoogleTest makes a new fixture object for each test, while these must last
    // for the whole suite.
    static inline std::unique_ptr<LiveDesktop> desktop_;
    static inline std::unique_ptr<DesktopKeeper> keeper_;
    static inline std::optional<AccessToken> token_;
    static inline std::unique_ptr<PageServer> server_;
    static inline std::unique_ptr<LoopThread> loop_;
};

TEST_F(PageServerTest, AnswersOnlyTheExactTokenInItsHeaderOrTheQueryNeverACookie) {
    std::string upper = token();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string flipped = token();
    // A last character of '0' becomes '1' and any other becomes '0', so the result differs from
    // the token in exactly one place and keeps its length.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // The query is complete without the token. With scheme, mode or scale missing the answer could
    // be 400, and a case would no longer turn on the token alone.
    const std::string desktop = "GET /api/desktop?scheme=dark&mode=vibrant&scale=2";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"the token in the query", request(desktop + "&token=" + token()), 200},
        {"the token in its header", request(desktop, "X-Access-Token: " + token() + "\r\n"), 200},
        {"no token", request(desktop), 403},
        {"the token only in a cookie", request(desktop, "Cookie: host_token_" + std::to_string(port()) + "=" + token() + "\r\n"), 403},
        {"the token as any cookie", request(desktop, "Cookie: token=" + token() + "\r\n"), 403},
        {"another token", request(desktop + "&token=" + flipped), 403},
        {"another token in the header", request(desktop, "X-Access-Token: " + flipped + "\r\n"), 403},
        {"a shorter token", request(desktop + "&token=" + token().substr(0, 63)), 403},
        {"a longer token", request(desktop + "&token=" + token() + "0"), 403},
        {"the token in capitals", request(desktop + "&token=" + upper), 403},
        {"the page's own files need none", request("GET /page.js"), 200},
    };
    for (const auto& c : cases) EXPECT_EQ(exchange(port(), c.request).status, c.status) << c.what;

    // Opening the printed address gives the page and sets no cookie.
    const Answer first = exchange(port(), request("GET /?token=" + token()));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.head.find("Set-Cookie"), std::string::npos) << first.head;
}

TEST_F(PageServerTest, AnswersOnlyItsOwnAddressAsHost) {
    // The page's script is served without a token, and a right one is sent here as well, so a 403
    // can come from the Host header alone.
    const std::string query = "/page.js?token=" + token();
    // These are written out in full because request() puts in the right Host itself.
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"a name for this address", "GET " + query + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port()) + "\r\nConnection: close\r\n\r\n"},
        {"another port", "GET " + query + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port() + 1) + "\r\nConnection: close\r\n\r\n"},
        {"no port", "GET " + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"},
        {"no Host", "GET " + query + " HTTP/1.1\r\nConnection: close\r\n\r\n"},
        {"two Hosts", "GET " + query + " HTTP/1.1\r\nHost: " + host() + "\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(exchange(port(), c.request).status, 403) << c.what;
}

TEST_F(PageServerTest, TakesActionsOnlyAsJSONFromThisPage) {
    const std::string press = "POST /api/press?token=" + token();
    const std::string json = "Content-Type: application/json\r\n";
    // No control has this name, so 404 is the mark of an action that passed the checks on token,
    // origin, type and body and was then looked up. The test needs no real control for that.
    const std::string body = R"({"control": "org.example.none"})";
    // Each refusal changes one thing in a request that would otherwise reach the lookup. The cases
    // answered 400 carry neither Origin nor Sec-Fetch-Site, which shows that a request without
    // those headers is not refused for lacking them.
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"from this page", request(press, json + "Origin: http://" + host() + "\r\nSec-Fetch-Site: same-origin\r\n", body), 404},
        {"without a type", request(press, "", body), 415},
        {"as a form", request(press, "Content-Type: application/x-www-form-urlencoded\r\n", body), 415},
        {"from another origin", request(press, json + "Origin: http://example.com\r\n", body), 403},
        {"from another site", request(press, json + "Sec-Fetch-Site: cross-site\r\n", body), 403},
        {"without a control", request(press, json, "{}"), 400},
        {"not JSON", request(press, json, "control=x"), 400},
        {"too large", request(press, json, R"({"control": ")" + std::string(20000, 'a') + "\"}"), 413},
        {"put", request("PUT /api/press?token=" + token(), json, body), 405},
        {"deleted", request("DELETE /api/press?token=" + token()), 405},
    };
    for (const auto& c : cases) EXPECT_EQ(exchange(port(), c.request).status, c.status) << c.what;
}

// 1,600 ranges in one request would build an answer a hundred times the size of the file: ranges are not
// served, and every answer is the whole file, once.
TEST_F(PageServerTest, ServesNoRanges) {
    const std::size_t whole = exchange(port(), request("GET /page.js")).body.size();
    // The length comparison below needs a file clearly longer than the ten bytes that "bytes=0-9"
    // asks for, and an empty answer must not count as the whole.
    ASSERT_GT(whole, 1000u);
    // The finished value is 12 + 1599 * 4 = 6408 bytes, so the request is not refused for its
    // header's length and the ranges themselves are put to the test.
    std::string ranges = "bytes=0-1000";
    for (int i = 1; i < 1600; ++i) ranges += ",0-1";  // within the 8 KB a header line may have
    for (const std::string& range : {ranges, std::string("bytes=0-9")}) {
        const Answer answer = exchange(port(), request("GET /page.js", "Range: " + range + "\r\n"));
        // A served range would be answered 206; 200 says that the header was passed over.
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.size(), whole);
    }
}

TEST_F(PageServerTest, ServesOnlyItsOwnPaths) {
    // The local hides the fixture's function of the same name from here on, hence the qualified
    // call.
    const std::string token = "?token=" + PageServerTest::token();
    // The path goes into the request as it stands, so the server itself sees the dots. The two
    // /api/desktop cases differ in their query alone: 400 without scheme, mode and scale, 200 with
    // them.
    const struct {
        std::string path;
        int status;
    } cases[] = {
        {"/" + token, 200}, {"/page.css" + token, 200}, {"/nothing" + token, 404}, {"/../../etc/passwd" + token, 404},
        {"/picture/a_b" + token, 404}, {"/picture/0" + token, 400}, {"/picture/99&scheme=light&mode=full-color&scale=2" + token, 404},
        {"/api/desktop" + token, 400}, {"/api/desktop" + token + "&scheme=dark&mode=vibrant&scale=2", 200},
        {"/control-image/nothing" + token, 404},
    };
    for (const auto& c : cases) EXPECT_EQ(exchange(port(), request("GET " + c.path)).status, c.status) << c.path;
}

// What a peer without the token can cost: memory, threads and time, whatever it sends.
long residentKiB() {
    // The server runs inside the test process, so its memory is read from the process's own
    // status. atol skips the blanks after the six characters of "VmRSS:" and stops before the
    // unit.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

TEST_F(PageServerTest, HundredThousandHeadersCostAPeerItsConnectionNotTheHostsMemory) {
    // The peers are connected and ready before the count starts, so that it holds what the server spends.
    std::vector<rawhttp::Socket> sockets;
    for (int i = 0; i < 4; ++i) sockets.emplace_back(port());
    // 10 + 1000 + 2 = 1012 bytes, so 100,000 of them come to about 101 MB for each peer.
    const std::string header = "X-Filler: " + std::string(1000, 'a') + "\r\n";
    std::atomic<bool> go{false};
    // One slot for each peer, written by that peer's thread alone and read after the join, so no
    // lock is needed.
    std::vector<std::size_t> sent(sockets.size(), 0);
    std::vector<std::thread> peers;
    for (std::size_t peer = 0; peer < sockets.size(); ++peer) {
        // The index is captured by value because the loop goes on changing it; the rest by
        // reference, which holds because the threads are joined before those locals go.
        peers.emplace_back([&, peer] {
            while (!go) std::this_thread::yield();
            const auto& socket = sockets[peer];
            // No blank line follows, so the head never ends and the server must give up on it by
            // itself. No token is sent either.
            socket.send("GET /api/desktop HTTP/1.1\r\nHost: " + host() + "\r\n");
            for (int i = 0; i < 100'000 && socket.send(header); ++i) sent[peer] += header.size();
        });
    }
    // Taken after the threads exist and while they wait for go, so that starting them is not
    // counted as the server's spending.
    const long before = residentKiB();
    go = true;
    for (auto& peer : peers) peer.join();
    // Each peer is cut off within what the system's socket buffers hold, long before its 100 MB are out,
    // and the server keeps nothing of what it was sent.
    for (const std::size_t bytes : sent) EXPECT_LT(bytes, 16u << 20);
    // 4 MiB for all four peers together, far below what keeping their headers would take.
    EXPECT_LT(residentKiB() - before, 4 * 1024);
    EXPECT_EQ(exchange(port(), request("GET /page.css")).status, 200);
}

TEST_F(PageServerTest, APageIsServedWithinASecondWhileAHundredPeersSendAByteASecond) {
    std::vector<rawhttp::Socket> slow;
    for (int i = 0; i < 100; ++i) {
        slow.emplace_back(port());
        // The head stops inside a header's value, so each byte sent later lengthens that value and
        // never completes the request.
        ASSERT_TRUE(slow.back().send("GET /api/desktop HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: "));
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            // The result is ignored: the server may cut a slow peer off, and the others must go on
            // sending.
            for (const auto& socket : slow) socket.send("a");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    // Ten requests with 200 ms after each take at least two seconds, so they overlap more than one
    // round of the trickle.
    for (int i = 0; i < 10; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange(port(), request("GET /api/desktop?scheme=dark&mode=vibrant&scale=2&token=" + token())).status, 200);
        // EXPECT rather than ASSERT: returning from here would destroy the trickle thread
        // unjoined, which ends the program.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    done = true;
    // The join can take about a second, until the thread wakes and sees done; it must come before
    // the sockets it uses are destroyed.
    trickle.join();
}

TEST_F(PageServerTest, TwoHundredEventStreamsAreEachAnsweredAtOnceAndAFewAreKept) {
    std::vector<rawhttp::Socket> streams;
    // Written out because request() would add Connection: close, and these streams are meant to
    // stay open.
    const std::string open = "GET /events?scheme=light&mode=full-color&scale=2&token=" + token() + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
    for (int i = 0; i < 200; ++i) {
        streams.emplace_back(port());
        ASSERT_TRUE(streams.back().send(open));
    }
    const auto asked = std::chrono::steady_clock::now();
    int kept = 0;
    int refused = 0;
    for (const auto& stream : streams) {
        // Reading goes as far as the blank line after the head, since a kept stream has no end to
        // wait for.
        const auto answer = rawhttp::parse(stream.receive(std::chrono::seconds(5), SIZE_MAX, "\r\n\r\n"));
        kept += answer.status == 200;
        refused += answer.status == 503;
    }
    // Five seconds for all 200 answers together, not for each.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    // 64 + 136 = 200, so no stream went without one of the two answers. The sockets stay open in
    // the vector, so a kept stream's place is not freed for a later one during the count.
    EXPECT_EQ(kept, 64);
    EXPECT_EQ(refused, 136);
    // Asked while the kept streams are still open: their limit must not shut out ordinary
    // requests.
    EXPECT_EQ(exchange(port(), request("GET /page.css")).status, 200);
}

}  // namespace
