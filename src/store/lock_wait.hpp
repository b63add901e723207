#pragma once

#include <string_view>

#include "store/storage_hooks.hpp"

namespace plebix {

// Takes the exclusive flock on fd. When another holder has it: hooks.waiting_for_file
// once, then a wait in the kernel, which hands the lock to its waiters in turn as soon as
// it is let go; hooks.still_waiting runs at least once a second until then, and may end
// the wait by throwing. 0 when the lock is had, else the errno of the failure.
int lock_exclusive(int fd, std::string_view file_name, StorageHooks& hooks);

}  // namespace plebix
