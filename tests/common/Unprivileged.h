#pragma once
// Runs a test's body as a user without privileges, so that a check of file permissions means
// the same when the tests run as root (as CI does). As root the body runs in a forked child
// that first hands `folder` and everything in it to the user nobody and then becomes that
// user; the child's failures fail the test. Otherwise the body runs in place.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace qvtest {

inline void AsUnprivileged(const std::filesystem::path& folder, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const passwd* user = ::getpwnam("nobody");
    ASSERT_NE(user, nullptr) << "no user nobody to become";
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    ASSERT_EQ(::chown(folder.c_str(), uid, gid), 0) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0) {
            std::fprintf(stderr, "could not become the user nobody\n");
            std::_Exit(3);
        }
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged run failed (wait status " << status << ")";
}

}  // namespace qvtest
