#pragma once

#include "admin/admin_context.hpp"

namespace plebix {

// Deletes the topic callers see as number as the door's delete dialogue does: the slot
// freed and every caller's vote for it cleared, refused when the topic changed between
// being found and being deleted.
int delete_topic_number(const AdminContext& context, int number);

}  // namespace plebix
