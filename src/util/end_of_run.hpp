#pragma once

#include <string>

namespace plebix {

// Thrown to end the run from deep inside (a fatal error, time up, carrier lost, a
// start-up failure). main catches it and returns exit_code, so every destructor on the
// way runs and the terminal and the line are restored. reason, when given, is why, for
// the door's log: "time up", "drop file ...: No such file or directory".
struct EndOfRun {
    int exit_code;
    std::string reason = {};
};

}  // namespace plebix
