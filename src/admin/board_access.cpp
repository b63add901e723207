#include "admin/board_access.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "store/change_journal.hpp"
#include "store/vote_store.hpp"
#include "util/dos_name.hpp"
#include "util/file_access.hpp"

namespace plebix {
namespace {

bool shared_with_everyone(mode_t mode) { return (mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH); }

// The mode bits the group lacks for reading and writing, as chmod names them: "w", "rw".
std::string missing_group_rights(mode_t mode) {
    std::string rights;
    if ((mode & S_IRGRP) == 0) rights += 'r';
    if ((mode & S_IWGRP) == 0) rights += 'w';
    return rights;
}

// Whether a node's user may make a file in a directory of this mode through the board's
// group or as anyone.
bool group_may_create(mode_t mode) {
    constexpr mode_t kGroupCreates = S_IWGRP | S_IXGRP;
    constexpr mode_t kAnyoneCreates = S_IWOTH | S_IXOTH;
    return (mode & kGroupCreates) == kGroupCreates || (mode & kAnyoneCreates) == kAnyoneCreates;
}

void check_file(const std::filesystem::path& directory, std::string_view name, const struct stat& board,
                std::vector<AccessProblem>& problems) {
    const std::optional<std::filesystem::path> found = find_dos_name(directory, name);
    if (!found) {
        if (name == kUserFileName) {
            problems.push_back({std::string(name) +
                                    " is missing: the first caller's node would make it with that node's own user "
                                    "and mode, and other nodes could not write it",
                                "plebix-admin init"});
        }
        // The first change makes it with VOTES.DAT's mode and group, if its node may; init
        // makes it the same way in a directory only the sysop may write.
        if (name == kJournalFileName && !group_may_create(board.st_mode)) {
            problems.push_back({std::string(name) + " is missing and the board directory is mode " +
                                    octal_mode(board.st_mode) + " (owner " + user_name(board.st_uid) + ", group " +
                                    group_name(board.st_gid) +
                                    "): the other nodes' users cannot create it, so their changes are refused",
                                "plebix-admin init"});
        }
        return;
    }
    // What the sysop types in the board directory.
    const std::string shown = found->filename().string();
    struct stat file {};
    if (::stat(found->c_str(), &file) != 0) {
        problems.push_back({shown + " cannot be looked at: " + std::strerror(errno), "ls -l " + shown});
        return;
    }
    if (!S_ISREG(file.st_mode) || shared_with_everyone(file.st_mode)) return;
    const std::string owner = " (owner " + user_name(file.st_uid) + ", group " + group_name(file.st_gid) + ")";
    if (const std::string rights = missing_group_rights(file.st_mode); !rights.empty()) {
        problems.push_back({shown + " is mode " + octal_mode(file.st_mode) + owner +
                                ": the other nodes' users cannot " + (rights == "r" ? "read" : "write") + " it",
                            "chmod g+" + rights + " " + shown});
    }
    if (file.st_gid != board.st_gid) {
        problems.push_back(
            {shown + " has group " + group_name(file.st_gid) + ", the board directory " + group_name(board.st_gid),
             "chgrp " + group_name(board.st_gid) + " " + shown});
    }
}

}  // namespace

std::vector<AccessProblem> board_access_problems(const std::filesystem::path& directory) {
    std::vector<AccessProblem> problems;
    struct stat board {};
    if (::stat(directory.c_str(), &board) != 0) return problems;
    check_file(directory, kTopicFileName, board, problems);
    check_file(directory, kUserFileName, board, problems);
    check_file(directory, kJournalFileName, board, problems);
    if ((board.st_mode & S_IWGRP) != 0 && (board.st_mode & S_ISGID) == 0) {
        problems.push_back(
            {"the board directory is group-writable but not setgid: a file made in it later gets "
             "its maker's group, not " +
                 group_name(board.st_gid),
             "chmod g+s ."});
    }
    return problems;
}

}  // namespace plebix
