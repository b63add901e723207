#pragma once

#include "admin/admin_context.hpp"

namespace plebix {

// The show command: topic `number` (as callers see it numbered) with its creator,
// whether callers may add choices, its total, and every defined choice with its count and
// share, texts as the exports give them.
int show_topic(const AdminContext& context, int number);

}  // namespace plebix
