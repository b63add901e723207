#pragma once

#include <functional>
#include <ostream>

#include "util/door_log.hpp"

namespace plebix {

// The exit code of a whole run of the door. An EndOfRun ends it with its code. Any other
// exception ends it with 1 and one line on errors saying what failed, written once run
// has unwound: by then whatever it held has let go (the line flushed, the last screen
// shown, both terminals restored), so the line is readable where it lands. Either way
// log is told why the run ended, for its end line.
int guarded_run(const std::function<int()>& run, std::ostream& errors, DoorLog log = {});

}  // namespace plebix
