// Posting and observing when no session bus can be reached.
#include "notify/Notifications.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Saves an environment variable and puts it back afterwards.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name_(name) {
        // The value is copied because a later setenv may invalidate the pointer from getenv. A
        // variable that was unset leaves value_ empty, which stays distinct from one set to an
        // empty string.
        if (const char* value = std::getenv(name)) value_ = value;
    }
    ~SavedVariable() {
        if (value_)
            ::setenv(name_, value_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object. The string literals used
    // below do.
    const char* name_;
    std::optional<std::string> value_;
};

class NotificationsWithoutBus : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "notify-test-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own writable buffer.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The fallback bus of a user session lives in XDG_RUNTIME_DIR: an empty folder has none.
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Members are built before SetUp runs and destroyed after TearDown, so both variables are
    // saved before a test changes them and restored once it is over.
    SavedVariable savedAddress{"DBUS_SESSION_BUS_ADDRESS"};
    SavedVariable savedRuntime{"XDG_RUNTIME_DIR"};
    std::filesystem::path folder;
};

TEST_F(NotificationsWithoutBus, PostingDoesNothingAndObservingFails) {
    const std::string missingSocket = "unix:path=" + (folder / "no-such-socket").string();
    // Tries an unset variable, a well-formed address with no socket behind it, an empty string and
    // malformed text. The cast gives the list a single element type, since a bare nullptr would
    // not match the others.
    for (const char* address : {static_cast<const char*>(nullptr), missingSocket.c_str(), "", "not an address"}) {
        SCOPED_TRACE(address ? address : "(unset)");
        if (address)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_EQ(notify::post("org.example.launch"), notify::Status::noBus);
        const auto observer = notify::Observer::observe("org.example.launch");
        ASSERT_FALSE(observer);
        EXPECT_EQ(observer.failure(), notify::Status::noBus);
    }
}

// A socket that accepts connections but never says a word: post and observe give up instead of hanging.
TEST_F(NotificationsWithoutBus, ASilentBusIsGivenUpOn) {
    const auto path = folder / "silent";
    // Nothing ever calls accept on this socket. The kernel still completes connections up to the
    // backlog, so a client connects and then waits for a reply that never comes.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be strictly shorter than the field. copy adds no terminator, so the zero byte
    // after the path comes from the zero-initialised address.
    ASSERT_LT(path.string().size(), sizeof(address.sun_path));
    path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path.string()).c_str(), 1);

    // Any status but done passes. What matters is that both calls return.
    EXPECT_NE(notify::post("org.example.launch"), notify::Status::done);
    const auto observer = notify::Observer::observe("org.example.launch");
    EXPECT_FALSE(observer);
    ::close(listener);
}

}  // namespace
