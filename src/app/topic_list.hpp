#pragma once

#include "app/app_context.hpp"

namespace plebix {

// Clears the screen and sends LIST.HDR.
void show_list_header(AppContext& context);
// One row per topic of the index: number, votes, text, unpaged. Reads only the index,
// never VOTES.DAT.
void show_topic_rows(AppContext& context);

}  // namespace plebix
