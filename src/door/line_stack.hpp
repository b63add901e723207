#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "door/caller_line.hpp"
#include "door/console_device.hpp"
#include "door/door_info.hpp"
#include "door/key_activity.hpp"
#include "door/line_stage.hpp"

namespace plebix {

// The caller's line as the door uses it: the line the platform opened at the bottom and
// stages on it, each on the one before, in one ordered list. A new stage is one class
// (see line_stage.hpp) and one push in caller_line_stack().
class LineStack {
public:
    // The bottom stays the caller's to own and must outlive the stack.
    explicit LineStack(CallerLine& bottom) : bottom_(bottom) {}

    // Puts Stage(top(), args...) on top and gives it back.
    template <class Stage, class... Args>
    Stage& push(Args&&... args) {
        auto stage = std::make_unique<Stage>(top(), std::forward<Args>(args)...);
        Stage& pushed = *stage;
        stages_.push_back(std::move(stage));
        return pushed;
    }

    // Where the door sends and reads: the last stage pushed, or the bottom.
    CallerLine& top() { return stages_.empty() ? bottom_ : *stages_.back(); }

private:
    CallerLine& bottom_;
    std::vector<std::unique_ptr<LineStage>> stages_;
};

// The stack of a remote run, from the bottom up:
//
//     descriptor line   the platform's: a pty, a pipe or socket pair, a socket, a serial port
//     telnet            when info.telnet_line: commands and negotiation, 0xFF doubled
//     character set     info.charset, asked of the caller's terminal when automatic
//     key activity      every byte read is a key for the idle limit (above telnet, so a
//                       client's keep-alive commands are none)
LineStack caller_line_stack(CallerLine& bottom, const DoorInfo& info, KeyActivity& activity, ConsoleDevice& device);

}  // namespace plebix
