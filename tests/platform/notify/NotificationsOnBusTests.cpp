// Needs a session bus: run inside `dbus-run-session --`.
#include "notify/Notifications.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Gates each test on a bus address in the environment. A fatal failure or a skip in SetUp keeps
// the test body from running, so the tests below never begin without an address.
class NotificationsOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the presence of the variable is checked. An address that leads nowhere still lets
        // the test body run and fail there.
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
        // In CI (CI=true) nothing skips: a bus that cannot be reached fails.
        if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true") FAIL() << "no session bus: run inside dbus-run-session";
        GTEST_SKIP() << "no session bus: run inside dbus-run-session";
    }
};

// Tests running at the same time share the bus: every name a test uses carries its process id.
std::string unique(const std::string& name) { return name + ".test" + std::to_string(::getpid()); }

// Posts each name from a separate process that exits as soon as the last post returns.
void postFromAnotherProcess(const std::vector<std::string>& names) {
    // The child starts with a copy of names, so nothing has to be passed to it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Results of post are ignored here, so a lost post shows up only as a failed wait in the
        // parent. The child leaves through _exit, which skips exit handlers and does not flush
        // output buffers copied from the parent.
        for (const auto& name : names) notify::post(name);
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child means that every post has returned before the caller starts to wait on
    // its observer. A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(NotificationsOnBus, EveryPostReachesAnObserverInAnotherProcess) {
    const std::string name = unique("org.example.launch");
    // The observer is set up before the fork, so it is already in place when the first post goes
    // out.
    auto observer = notify::Observer::observe(name);
    ASSERT_TRUE(observer);
    postFromAnotherProcess({name, name, name});
    // Each successful wait uses up one post. Three posts of the same name must give three
    // successes, so they may not be merged into one.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(observer->wait(5s)) << "post " << i;
    // A fourth wait must time out, which rules out duplicates. The connected check then shows that
    // the silence was not a lost connection.
    EXPECT_FALSE(observer->wait(100ms));
    EXPECT_TRUE(observer->connected());
}

TEST_F(NotificationsOnBus, AnObserverReceivesOnlyItsOwnName) {
    const struct {
        const char* observed;
        std::vector<std::string> others;
    } cases[] = {
        {"org.example.launch", {"org.example.launch.more", "org.example", "ORG.EXAMPLE.LAUNCH", "org.example.launcH"}},
        {"it's.quoted", {"its.quoted", "it", "it's", "it\\'s.quoted"}},
        {"back\\slash", {"backslash", "back\\\\slash"}},
        {"comma,and=equals", {"comma", "comma,and"}},
        {"caf\xC3\xA9", {"cafe", "caf"}},
    };
    // The near misses are posted first and the observed name last. If one of them got through, the
    // first wait would take it and the second would find the real post, so the short second wait
    // is what catches a leak.
    for (const auto& [observed, others] : cases) {
        SCOPED_TRACE(observed);
        auto observer = notify::Observer::observe(unique(observed));
        ASSERT_TRUE(observer);
        std::vector<std::string> posts;
        for (const auto& other : others) posts.push_back(unique(other));
        posts.push_back(unique(observed));
        postFromAnotherProcess(posts);
        EXPECT_TRUE(observer->wait(5s));
        EXPECT_FALSE(observer->wait(50ms));
    }
}

// Here the post comes from the observing process itself. Taking it from the first observer must
// not use up the one meant for the second.
TEST_F(NotificationsOnBus, SeveralObserversEachReceiveThePost) {
    const std::string name = unique("org.example.shared");
    auto first = notify::Observer::observe(name);
    auto second = notify::Observer::observe(name);
    ASSERT_TRUE(first && second);
    notify::post(name);
    EXPECT_TRUE(first->wait(5s));
    EXPECT_TRUE(second->wait(5s));
}

TEST_F(NotificationsOnBus, NamesAtTheLengthBoundTravelWhateverTheyHold) {
    // Each name is 255 bytes after its unique prefix: apostrophes, backslashes and commas are what a match
    // rule quotes or separates; two-byte characters fill it to an odd edge.
    const std::string prefix = unique("edge.");
    const auto filled = [&](const std::string& unit) {
        // Adds whole units only, so a two-byte character is never cut in half. The name ends at
        // the bound or less than one unit below it: at most 1 byte short for the two-byte
        // character, at most 8 for the 9-byte unit.
        std::string name = prefix;
        while (name.size() + unit.size() <= notify::maxNameLength) name += unit;
        return name;
    };
    for (const std::string& unit : {std::string("'"), std::string("\\"), std::string(","), std::string("',arg1='x"),
                                    std::string("\xC3\xA9")}) {
        const std::string name = filled(unit);
        SCOPED_TRACE(unit);
        ASSERT_LE(name.size(), notify::maxNameLength);
        auto observer = notify::Observer::observe(name);
        ASSERT_TRUE(observer) << notify::describe(observer.failure());
        // Two near misses go before the real name: one lacks the last byte, the other is the bare
        // prefix. For the two-byte unit the shortened name ends in a lone 0xC3, a form the next
        // test expects post to refuse.
        postFromAnotherProcess({name.substr(0, name.size() - 1), prefix, name});
        EXPECT_TRUE(observer->wait(5s));
        EXPECT_FALSE(observer->wait(50ms)) << "only its own name";
    }
}

TEST_F(NotificationsOnBus, NamesThatCannotTravelAreRefusedByPostAndObserveAlike) {
    // Covers an empty name, control characters, broken UTF-8 and a name one byte over the bound.
    // The explicit length 3 keeps the zero byte inside the second name, where a plain literal
    // would stop at "a".
    const std::string names[] = {
        "", std::string("a\0b", 3), "line\nbreak", "bell\a", "delete\x7f", "next\xC2\x85line", "caf\xC3", "\xC0\xAF",
        "\xED\xA0\x80", "\xF4\x90\x80\x80", std::string(notify::maxNameLength + 1, 'a'),
    };
    for (const auto& name : names) {
        // The trace gives the length because the names themselves hold control bytes and broken
        // UTF-8.
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        EXPECT_FALSE(notify::isValidName(name));
        EXPECT_EQ(notify::post(name), notify::Status::invalidName);
        const auto observer = notify::Observer::observe(name);
        ASSERT_FALSE(observer);
        EXPECT_EQ(observer.failure(), notify::Status::invalidName);
    }
    // A valid name still goes through, so the refusals above come from the names and not from the
    // bus.
    EXPECT_EQ(notify::post(unique("org.example.fine")), notify::Status::done);
}

}  // namespace
