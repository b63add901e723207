/*
 * Puts users, groups, modes and file ownership into readable text. The two describe functions are
 * built from the name and mode functions above them.
 */
#include "util/file_access.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plebix {

std::string user_name(uid_t user) {
    // getpwuid returns storage that a later call may overwrite, so the name is copied into a
    // string before anything else is looked up.
    const passwd* entry = ::getpwuid(user);
    return entry != nullptr ? entry->pw_name : std::to_string(user);
}

std::string group_name(gid_t group) {
    const struct group* entry = ::getgrgid(group);
    return entry != nullptr ? entry->gr_name : std::to_string(group);
}

std::string octal_mode(mode_t mode) {
    char text[8];
    // The mask keeps the set-id and sticky bits but drops the file type: 0100644 becomes "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string describe_file_access(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::string("cannot be looked at: ") + std::strerror(errno);
    return "owner " + user_name(status.st_uid) + ", group " + group_name(status.st_gid) + ", mode " +
           octal_mode(status.st_mode);
}

std::string describe_running_user() {
    std::string groups = group_name(::getegid());
    // A size of 0 only asks how many groups there are; the second call fills the list.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> supplementary(count > 0 ? static_cast<std::size_t>(count) : 0);
    const int read = count > 0 ? ::getgroups(count, supplementary.data()) : 0;
    for (int i = 0; i < read; ++i) {
        // The effective group may or may not be among the supplementary ones, so it is put first
        // and skipped here, or it could be listed twice.
        if (supplementary[static_cast<std::size_t>(i)] != ::getegid()) {
            groups += ", " + group_name(supplementary[static_cast<std::size_t>(i)]);
        }
    }
    return user_name(::geteuid()) + " (groups " + groups + ")";
}

}  // namespace plebix
