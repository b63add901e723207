#pragma once

#include <functional>

namespace plebix::testing {

// Runs work in a forked child whose writes at or past byte limit of any file fail with
// EFBIG (RLIMIT_FSIZE), which even root cannot write past: the way these tests make a
// disk refuse a write part-way through a change. True when the child ran work to the end
// and it returned true.
bool with_write_limit(long limit, const std::function<bool()>& work);

}  // namespace plebix::testing
