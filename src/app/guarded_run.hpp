#pragma once

#include <functional>
#include <ostream>

namespace plebix {

// The exit code of a whole run of the door. An EndOfRun ends it with its code. Any other
// exception ends it with 1 and one line on errors saying what failed, written once run
// has unwound: by then whatever it held has let go (the line flushed, the last screen
// shown, both terminals restored), so the line is readable where it lands.
int guarded_run(const std::function<int()>& run, std::ostream& errors);

}  // namespace plebix
