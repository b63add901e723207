#pragma once

#include <stdexcept>
#include <string>

#include "e2e/remote_run.hpp"

namespace plebix {

// Enter at the menu sends the menu again: waits until all of its bytes came and the
// prompt is back. received is the raw output of the caller's end.
inline void redraw_menu(PtySession& door, const std::string& received, std::size_t menu_bytes) {
    const std::size_t before = received.size();
    door.send("\r");
    const bool redrawn = door.wait_for(
        [&] {
            return received.size() >= before + menu_bytes &&
                   door.screen().row_text(door.screen().cursor_row()).ends_with(kMenuPrompt);
        },
        kScreenTimeout);
    if (!redrawn) throw std::runtime_error("the menu did not come back; " + door.describe());
}

}  // namespace plebix
