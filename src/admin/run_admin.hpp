#pragma once

#include <span>
#include <string>

#include "admin/admin_context.hpp"

namespace plebix {

// The whole of plebix-admin: args are the words after the program name. Returns the
// exit code (kAdminSuccess, kAdminProblem, kAdminUsage).
int run_admin(std::span<const std::string> args, const AdminContext& context);

}  // namespace plebix
