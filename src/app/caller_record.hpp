#pragma once

#include "app/app_context.hpp"

namespace plebix {

// Finds the caller's record in USER_IDX.DAT, or adds it, into current_user. When the file
// can be neither read nor written, the caller is told so and the run ends with exit
// code 1.
void read_user_idx(AppContext& context);

// Whether the caller's record holds a vote on the topic in slot.
bool has_voted(const AppContext& context, int slot);

}  // namespace plebix
