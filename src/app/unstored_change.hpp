#pragma once

#include <string>

#include "app/app_context.hpp"
#include "store/vote_store.hpp"

namespace plebix {

// Tells the caller in one line, in white, that a change was not stored and why, and logs
// that line with the reason. For any result but stored; nothing is sent for stored.
void report_unstored_change(AppContext& context, ChangeResult result, const FileStatus& status);

// report_unstored_change followed by a key wait, for the dialogues after which the menu
// clears the screen at once: the caller gets to read the line. Nothing at all for stored.
void report_unstored_change_and_wait(AppContext& context, ChangeResult result, const FileStatus& status);

// For the door log, after status's message when the system refused a permission: the
// file's owner, group and mode and the user and groups the door runs as, in brackets;
// empty for any other status.
std::string permission_detail(const FileStatus& status);

}  // namespace plebix
