/*
 * Builds the caller's line from the bottom up; each push takes the current top as the line below,
 * so the order of pushes is the order of stages.
 */
#include "door/line_stack.hpp"

#include "door/charset_line.hpp"
#include "door/charset_probe.hpp"
#include "door/telnet_line.hpp"

namespace plebix {

LineStack caller_line_stack(CallerLine& bottom, const DoorInfo& info, KeyActivity& activity, ConsoleDevice& device) {
    LineStack stack(bottom);
    if (info.telnet_line) stack.push<TelnetLine>();
    const bool ask = info.charset == CallerCharset::automatic;
    CharsetLine& charset = stack.push<CharsetLine>(ask ? CallerCharset::cp437 : info.charset);
    // Asked before the activity stage is pushed, so what is read through charset here is not noted
    // as a key.
    if (ask) charset.set_charset(ask_caller_charset(charset, device));
    stack.push<ActivityLine>(activity);
    return stack;
}

}  // namespace plebix
