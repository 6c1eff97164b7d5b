/*
 * Drives the inbox's post through a real store and a real session bus, and checks both things it
 * leaves behind: a pending record in the app group's user defaults and a notification. The fixture
 * points XDG_DATA_HOME at a fresh folder and starts observing before the test body posts; the test
 * then waits on the observer and reads the record back with pendingRecord. The variable belongs to
 * the whole process, so each test relies on SetUp to set it again.
 */
#include "launch/LaunchInbox.hpp"

#include "Resources/Settings.hpp"
#include "foundation/Date.hpp"
#include "foundation/UserDefaults.hpp"
#include "notify/Notifications.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using foundation::PropertyList;
using nesk::LaunchAction;
using nesk::LaunchSource;

// Opens the store on each call instead of keeping one, so the lookup follows the XDG_DATA_HOME the
// test has just set. A store that cannot be opened and a store without a record both give nothing.
std::optional<PropertyList> pendingRecord() {
    const auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
    if (!store) return std::nullopt;
    auto record = store->object(nesk::LaunchInbox::pendingKey);
    if (!record) return std::nullopt;
    return std::move(*record);
}

// A private data folder per test, and an observer of the launch notification on the test's bus.
class LaunchInbox : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests of one run apart.
        root_ = fs::temp_directory_path() / ("nesk-inbox-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
        // Observing has to begin before the post, since a bus signal is not kept for those who
        // subscribe later.
        auto observer = notify::Observer::observe(nesk::LaunchInbox::notificationName);
        // In CI (CI=true) nothing skips: a bus that cannot be reached fails.
        if (!observer && std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true")
            FAIL() << "no session bus (run inside dbus-run-session)";
        // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies may
        // use observer_ without checking it.
        if (!observer) GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
        observer_.emplace(std::move(*observer));
    }
    void TearDown() override { fs::remove_all(root_); }

    // Exactly one notification arrives for one post.
    void expectOneNotification() {
        EXPECT_TRUE(observer_->wait(5s));
        // A passing test spends the full 200 ms here; a second notification for the same post
        // would end the wait early and fail.
        EXPECT_FALSE(observer_->wait(200ms));
    }

    fs::path root_;
    std::optional<notify::Observer> observer_;
};

TEST_F(LaunchInbox, LeavesTheRecordThenNotifies) {
    const std::tuple<LaunchAction, LaunchSource, const char*, const char*> cases[] = {
        {LaunchAction::add, LaunchSource::shortcut, "add", "shortcut"},
        {LaunchAction::talk, LaunchSource::control, "talk", "control"},
    };
    for (const auto& [action, source, actionText, sourceText] : cases) {
        SCOPED_TRACE(actionText);
        // The two clock readings bracket the post, so the time in the record must lie between
        // them.
        const double before = foundation::Date::now().timeIntervalSince1970();
        nesk::LaunchInbox::post(action, source);
        const double after = foundation::Date::now().timeIntervalSince1970();
        expectOneNotification();

        const auto record = pendingRecord();
        ASSERT_TRUE(record);
        const auto* dictionary = record->get<PropertyList::Dictionary>();
        ASSERT_TRUE(dictionary);
        EXPECT_EQ(dictionary->size(), 3u);
        EXPECT_EQ(dictionary->at("action"), PropertyList(actionText));
        EXPECT_EQ(dictionary->at("from"), PropertyList(sourceText));
        // Seconds since 1970 as a real with its fraction: not whole seconds, not milliseconds.
        const double* at = dictionary->at("at").get<double>();
        ASSERT_TRUE(at);
        EXPECT_GE(*at, before);
        EXPECT_LE(*at, after);
        // Seconds counted from 2001 would be 978307200 smaller and fall below this bound;
        // milliseconds since 1970, about 1.7e12, would exceed the next one.
        EXPECT_GT(*at, 1.7e9);
        EXPECT_LT(*at, 1e10);
        EXPECT_NE(*at, std::floor(*at));
    }
}

TEST_F(LaunchInbox, TwoPostsLeaveOnlyTheSecond) {
    nesk::LaunchInbox::post(LaunchAction::add, LaunchSource::shortcut);
    nesk::LaunchInbox::post(LaunchAction::talk, LaunchSource::control);
    // Each wait takes one notification: two posts announce themselves twice although the second
    // record replaces the first.
    EXPECT_TRUE(observer_->wait(5s));
    EXPECT_TRUE(observer_->wait(5s));
    EXPECT_FALSE(observer_->wait(200ms));
    const auto record = pendingRecord();
    ASSERT_TRUE(record);
    const auto* dictionary = record->get<PropertyList::Dictionary>();
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->size(), 3u);
    EXPECT_EQ(dictionary->at("action"), PropertyList("talk"));
    EXPECT_EQ(dictionary->at("from"), PropertyList("control"));
}

TEST_F(LaunchInbox, NotifiesEvenWhenTheStoreCannotBeOpened) {
    // A regular file where the data folder should be: no folder can be made beneath it, whatever
    // the user's permissions.
    const fs::path file = root_ / "not-a-folder";
    std::ofstream(file) << "x";
    ::setenv("XDG_DATA_HOME", file.c_str(), 1);
    nesk::LaunchInbox::post(LaunchAction::add, LaunchSource::shortcut);
    expectOneNotification();
    EXPECT_FALSE(pendingRecord());
    std::ifstream in(file);
    std::string bytes;
    std::getline(in, bytes);
    // The failed post must neither overwrite the file nor, as the count of one entry shows, create
    // anything beside it.
    EXPECT_EQ(bytes, "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator{}), 1);
}

}  // namespace
