#pragma once

#include <cstdint>

#include "door/door_runtime.hpp"

namespace plebix {

// The voting door's own state for the run, beside the door runtime it runs on.
struct AppContext {
    DoorRuntime& door;
    // The number typed with the last non-empty command line.
    std::int16_t menu_number = 0;
};

}  // namespace plebix
