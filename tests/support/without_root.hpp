#pragma once

#include <filesystem>
#include <functional>

namespace plebix::testing {

// Runs body where file modes bind, as they bind the sysop's node users: in the test
// itself for an ordinary user; for root (CI runs the tests as root) in a child that has
// given the files under scratch to the nobody user and then become it, the child's
// expectations deciding its exit and so the test. body must leave scratch as it found
// it for the rest of the test only in the first case.
void run_without_root(const std::filesystem::path& scratch, const std::function<void()>& body);

}  // namespace plebix::testing
