#include "store/undoable_writes.hpp"

#include <algorithm>

namespace plebix {

FileStatus UndoableWrites::write(SharedFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                                 std::span<const std::uint8_t> before) {
    replaced_.push_back({&file, offset, saved_.size(), before.size()});
    saved_.insert(saved_.end(), before.begin(), before.end());
    return file.write_at(offset, bytes);
}

ChangeResult UndoableWrites::take_back() {
    bool whole = true;
    std::vector<SharedFile*> rewritten;
    std::vector<std::uint8_t> now;
    for (auto replaced = replaced_.rbegin(); replaced != replaced_.rend(); ++replaced) {
        const auto before = std::span<const std::uint8_t>(saved_).subspan(replaced->start, replaced->size);
        // Only bytes a write reached are written again: on a full or failing disk the
        // fewer writes the better, and a write refused whole changed nothing.
        now.resize(before.size());
        if (replaced->file->read_at(replaced->offset, now).ok() && std::equal(now.begin(), now.end(), before.begin())) {
            continue;
        }
        // Every write is tried, so that as little as possible of the change stays behind.
        if (!replaced->file->write_at(replaced->offset, before).ok()) whole = false;
        if (std::find(rewritten.begin(), rewritten.end(), replaced->file) == rewritten.end()) {
            rewritten.push_back(replaced->file);
        }
    }
    for (SharedFile* file : rewritten) {
        if (!file->sync().ok()) whole = false;
    }
    replaced_.clear();
    saved_.clear();
    return whole ? ChangeResult::file_problem : ChangeResult::undo_failed;
}

}  // namespace plebix
