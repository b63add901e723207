#pragma once


#include "app/app_context.hpp"
#include "store/vote_store.hpp"

namespace plebix {

// Tells the caller in one line, in white, that a change was not stored and why. For any
// result but stored; nothing is sent for stored.
void report_unstored_change(AppContext& context, ChangeResult result, const FileStatus& status);

}  // namespace plebix
