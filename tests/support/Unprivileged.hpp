#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

// Runs body as a user whom file permissions bind. Run as root (as CI runs), body runs in a child process
// that first gives the files below owned to the user nobody and drops to it; its failures are printed as
// the child meets them and fail the test here. Run as anyone else, body runs here. Nothing is skipped.
inline void asUnprivilegedUser(const std::filesystem::path& owned, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody to drop to";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const auto giveAway = [&](const std::filesystem::path& path) { ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path; };
    giveAway(owned);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(owned)) giveAway(entry.path());
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0) {
            std::fprintf(stderr, "cannot drop to the user nobody\n");
            ::_exit(2);
        }
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the part run as the user nobody failed (see above)";
}
