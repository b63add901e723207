#pragma once

#include <string_view>

#include "term/input.hpp"
#include "term/output.hpp"

namespace plebix {

// The names on the chat screen's two name rows.
struct ChatNames {
    std::string_view sysop_first;
    std::string_view sysop_last;
    std::string_view caller_first;
    std::string_view caller_last;
};

// The split-screen chat between the sysop at the local keyboard (upper half) and the
// caller (lower half), until either side presses Escape; both screens are then put back
// as they stood before the chat, colours and cursor included, so the interrupted
// dialogue goes on where it was. Extended keys type nothing into the halves; the sysop's
// time keys still move the caller's time. Carrier and the time limit keep being checked:
// either can end the run from inside.
void sysop_chat(Output& out, Input& in, const ChatNames& names);

}  // namespace plebix
