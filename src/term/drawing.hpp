#pragma once

#include <cstdint>

#include "term/output.hpp"

namespace plebix {

// count copies of ch from (column, row) to the right, every byte through send_char, so
// the caller and the local console see the same line. Ends with the watchdog.
void draw_hline(Output& out, int column, int row, int count, std::uint8_t ch);

}  // namespace plebix
