#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plebix {

// What every node needs of the board directory beyond sound records: both data files
// there and the journal VOTES.JNL when it is, readable and writable by the board's group
// (or by everyone), of the directory's group; a journal not yet made, a directory the
// group may create it in; and a group-writable directory setgid, so that a file made in
// it later (a rebuilt USER_IDX.DAT) gets that group too. Nodes often run as users of their own, and
// a file only its maker can write refuses every other node's votes.
struct AccessProblem {
    std::string line;  // "USER_IDX.DAT is mode 0644 (owner bbs1, group bbs): ..."
    std::string fix;   // what the sysop runs in the directory: "chmod g+w USER_IDX.DAT"
};

// The problems of directory in the order to mend them; empty when every node can work
// there. A missing VOTES.DAT is left to the record check, which names it.
std::vector<AccessProblem> board_access_problems(const std::filesystem::path& directory);

}  // namespace plebix
