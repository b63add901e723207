/*
 * Collects planned writes in call order and hands them to the journal together, turning its
 * outcome into a ChangeResult.
 */
#include "store/undoable_writes.hpp"

namespace plebix {

// The file is kept by address, so the SharedFile must neither move nor be destroyed before apply.
void UndoableWrites::write(SharedFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                           std::span<const std::uint8_t> before) {
    writes_.push_back({&file, offset, {bytes.begin(), bytes.end()}, {before.begin(), before.end()}});
}

ChangeResult UndoableWrites::apply(ChangeJournal& journal, JournalFiles& files, FileStatus& status) const {
    switch (journal.apply(files, writes_, status)) {
    case JournalOutcome::stored: return ChangeResult::stored;
    case JournalOutcome::undone: return ChangeResult::file_problem;
    case JournalOutcome::left_over: return ChangeResult::undo_failed;
    }
    return ChangeResult::undo_failed;
}

}  // namespace plebix
