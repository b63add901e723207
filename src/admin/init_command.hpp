#pragma once

#include "admin/admin_context.hpp"

namespace plebix {

// Creates whichever of the data files is missing, both with mode 0664 whatever the
// umask: VOTES.DAT with 50 free records (all bytes zero, synced), USER_IDX.DAT empty;
// then VOTES.JNL, when missing, as the store makes it, also 0664.
// Names are made with O_EXCL, so an existing file, under any case of its name, is never
// touched; when all three exist nothing is made and that is refused.
int init_data_files(const AdminContext& context);

}  // namespace plebix
