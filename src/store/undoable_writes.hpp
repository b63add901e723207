#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "store/change_journal.hpp"
#include "store/change_result.hpp"
#include "store/file_status.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// The writes of one change to the data files, each kept with the bytes it replaced,
// made together through the change journal: after a crash at any instant the change is
// in the files whole or not at all, and a change whose write fails is taken back whole.
// REQUIRES: every file written stays open, and so locked, until the change is applied.
class UndoableWrites {
public:
    // Bytes to go at offset of file, whose bytes there are before (as read under the lock).
    void write(SharedFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
               std::span<const std::uint8_t> before);
    bool empty() const { return writes_.empty(); }

    // Makes them as one change. stored; file_problem when nothing of it stays (status says
    // why); undo_failed when it failed and could not be taken back (the journal finishes
    // it when the files are next held).
    ChangeResult apply(ChangeJournal& journal, JournalFiles& files, FileStatus& status) const;

private:
    std::vector<PlannedWrite> writes_;
};

}  // namespace plebix
