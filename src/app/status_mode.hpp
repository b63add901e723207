#pragma once

#include "app/app_context.hpp"

namespace plebix {

// The title box the status mode opens with.
void show_banner(AppContext& context);

// Status mode: the banner, the caller's record found or added, one line telling how many
// topics wait for the caller's vote, one key, and the door taken down. Returns the exit
// code a logon script branches on: 1 when any topic waits, else 0.
int run_status_mode(AppContext& context);

}  // namespace plebix
