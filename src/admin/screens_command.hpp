#pragma once

#include "admin/admin_context.hpp"

namespace plebix {

// The screens command: writes the default screen files (SYSOP.MNU, USER.MNU, LIST.HDR,
// RESULT.HDR) into the directory, each only when no file of that name is there in any
// case of its letters (the door would read that one), so a sysop's own screens are never
// overwritten. Says which were written and which kept.
int copy_default_screens(const AdminContext& context);

}  // namespace plebix
