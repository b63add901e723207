#pragma once

#include <string_view>

namespace plebix {

// What the store needs of the door while a data file is held by another node. The door
// runtime implements it; tools and tests use their own. Either call may end the run by
// throwing EndOfRun (carrier lost, time up).
class StorageHooks {
public:
    virtual ~StorageHooks() = default;
    // Once per wait, before it blocks: the door tells the caller it is waiting.
    virtual void waiting_for_file(std::string_view file_name) = 0;
    // At least once a second while the wait goes on: the door checks carrier, time,
    // signals and the caller's inactivity here. It must return soon.
    virtual void still_waiting() = 0;
};

}  // namespace plebix
