/*
 * Runs a test body without root's rights: directly for an ordinary user, otherwise in a death-test
 * child that hands over the scratch files, drops its groups and ids, and reports through its exit
 * code.
 */
#include "support/without_root.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace plebix::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// In the child: false when root's rights could not all be given up.
bool become_nobody(const std::filesystem::path& scratch) {
    std::error_code error;
    // The directory itself needs its own call, because the iterator below yields only what is
    // inside it.
    if (::lchown(scratch.c_str(), kNobody, kNogroup) != 0) return false;
    for (auto it = std::filesystem::recursive_directory_iterator(scratch, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (::lchown(it->path().c_str(), kNobody, kNogroup) != 0) return false;
    }
    // The user id goes last: once it is given up, the process may no longer change its groups.
    return !error && ::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0 &&
           ::geteuid() == kNobody;
}

}  // namespace

void run_without_root(const std::filesystem::path& scratch, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    // The child leaves by _Exit, so it runs no destructors, and the parent's objects, such as a
    // scratch directory, are not cleaned up twice.
    EXPECT_EXIT(
        {
            if (!become_nobody(scratch)) std::_Exit(2);
            body();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "exit 1: an expectation failed without root's rights (above); 2: the rights could not be given up";
}

}  // namespace plebix::testing
