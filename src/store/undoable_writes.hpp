#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/change_result.hpp"
#include "store/file_status.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// The writes of one change to the data files, each kept with the bytes it replaced, so
// that a change whose later step fails can be taken back whole. REQUIRES: every file
// written stays open, and so locked, until the change is done or taken back.
class UndoableWrites {
public:
    // Writes bytes at offset of file, whose bytes there are before (as read under the
    // lock). Even a write that fails part-way is taken back by take_back().
    FileStatus write(SharedFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                     std::span<const std::uint8_t> before);

    // Puts back what every write replaced, the last write first, and syncs each file
    // written. file_problem when all of it is back on the disk, else undo_failed.
    ChangeResult take_back();

private:
    struct Replaced {
        SharedFile* file;
        std::uint64_t offset;
        std::size_t start;  // of the replaced bytes in saved_
        std::size_t size;
    };
    std::vector<Replaced> replaced_;
    std::vector<std::uint8_t> saved_;
};

}  // namespace plebix
