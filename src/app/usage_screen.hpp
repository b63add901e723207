#pragma once

#include "term/console.hpp"

namespace plebix {

// The usage screen, written straight to the local console: the door runtime is not
// running when the command line is found short.
void show_usage(Console& console);

}  // namespace plebix
