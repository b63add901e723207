#pragma once

#include "app/app_context.hpp"
#include "store/vote_store.hpp"

namespace plebix {

// Tells the caller in one line, in white, that a change was not stored and why. For any
// result but stored; nothing is sent for stored.
void report_unstored_change(AppContext& context, ChangeResult result, const FileStatus& status);

// report_unstored_change followed by a key wait, for the dialogues after which the menu
// clears the screen at once: the caller gets to read the line. Nothing at all for stored.
void report_unstored_change_and_wait(AppContext& context, ChangeResult result, const FileStatus& status);

}  // namespace plebix
