#pragma once

#include <cstdint>
#include <vector>

#include "door/door_runtime.hpp"
#include "store/records.hpp"
#include "store/vote_store.hpp"

namespace plebix {

// The voting door's own state for the run, beside the door runtime it runs on.
struct AppContext {
    DoorRuntime& door;
    // The data files in the current directory.
    VoteStore store;
    // The caller's record as it was last read or stored.
    UserRecord current_user{};
    // The topics in use at the last rebuild; a typed topic number n is entry n - 1.
    std::vector<ActiveIdxEntry> active_idx{};
};

}  // namespace plebix
