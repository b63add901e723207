#pragma once

#include "admin/admin_context.hpp"

namespace plebix {

// Creates VOTES.DAT with 50 free records (all bytes zero), synced, the name made with
// O_EXCL so that an existing file, under any case of its name, is never touched.
int init_topic_file(const AdminContext& context);

}  // namespace plebix
