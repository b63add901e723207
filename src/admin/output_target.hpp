#pragma once

#include <filesystem>
#include <string>

namespace plebix {

// Where an -o FILE puts a document, decided before anything is written.
struct OutputTarget {
    enum class Kind {
        replaced,          // a new file beside path, renamed over it when whole
        written_in_place,  // path exists and is no regular file (a device, a FIFO): opened and written
        descriptor,        // /dev/stdout, /dev/fd/N and their kin: written to that open descriptor
        refused,           // nothing may be written: refusal says why
    };
    Kind kind = Kind::refused;
    std::filesystem::path path;
    int descriptor = -1;
    std::string refusal;
};

// The target of given for a board in board_directory. A board file (VOTES.DAT,
// USER_IDX.DAT, VOTES.EXT, reached by any link or spelt in any case) and a directory are
// refused; a symlink to a regular file is followed, so that the file it names is replaced
// in its own directory and the link stays.
OutputTarget output_target(const std::filesystem::path& board_directory, const std::filesystem::path& given);

}  // namespace plebix
