#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace plebix {

// Names of users and groups as a sysop reads them: the name from the system's databases,
// or the number when it has none.
std::string user_name(uid_t user);
std::string group_name(gid_t group);

// The mode's permission bits as chmod takes them: "0644", "2775".
std::string octal_mode(mode_t mode);

// "owner alice, group bbs, mode 0644" of the file as it is now; why it cannot be looked
// at instead ("cannot be looked at: Permission denied").
std::string describe_file_access(const std::filesystem::path& file);

// Who this process acts as for file access: "bbs1 (groups bbs1, bbs)".
std::string describe_running_user();

}  // namespace plebix
