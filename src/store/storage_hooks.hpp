#pragma once

#include <string_view>

namespace plebix {

// What the store needs of the door while a data file is held by another node. The door
// runtime implements it; tools and tests use their own. Either call may end the run by
// throwing EndOfRun (carrier lost, time up).
class StorageHooks {
public:
    virtual ~StorageHooks() = default;
    // Once per wait, before the first retry: the door tells the caller it is waiting.
    virtual void waiting_for_file(std::string_view file_name) = 0;
    // Between two tries: sleeps about this long, keeping carrier and time checked.
    virtual void wait_before_retry(int milliseconds) = 0;
};

}  // namespace plebix
