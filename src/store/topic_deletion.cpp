#include "store/vote_store.hpp"

#include <array>

#include "store/file_status.hpp"
#include "store/record_block.hpp"
#include "store/record_scan.hpp"
#include "store/undoable_writes.hpp"

namespace plebix {
namespace {

DeleteOutcome ending(ChangeResult result, FileStatus status = {}) {
    DeleteOutcome outcome;
    outcome.result = result;
    outcome.status = std::move(status);
    return outcome;
}

constexpr auto kZero16 = int16_bytes(0);

// Sets vote[slot] to 0 in every whole record that holds a vote there, and syncs; only
// those two bytes of a record are written. A hole holds no votes.
FileStatus clear_votes(UndoableWrites& writes, SharedFile& users, int slot) {
    RecordScan scan(users, kUserRecordSize, true);
    FileStatus status;
    const FileStatus read = scan.each([&](std::int64_t index, std::span<const std::uint8_t> record) {
        const auto vote = record.subspan(vote_offset(slot), kInt16Size);
        if (image_int16(vote, 0) == 0) return true;
        status = writes.write(users, user_position(index) + vote_offset(slot), kZero16, vote);
        return status.ok();
    });
    if (!read.ok()) return read;
    if (!status.ok()) return status;
    return users.sync();
}

}  // namespace

DeleteOutcome VoteStore::store_topic_deletion(int slot, const TopicRecord& as_shown) {
    HeldTopic held = hold_shown_topic(slot, as_shown);
    if (!held.file) return ending(held.refusal, std::move(held.status));
    SharedFile& topics = *held.file;

    // The votes go before the topic: a run cut short in between leaves a topic whose
    // counts a repair recounts to nothing, never a free slot that callers still hold
    // votes in, which a new topic there would inherit.
    OpenedShared users_opened = open(kUserFileName, Access::read_write);
    if (!users_opened.file && !users_opened.missing()) {
        return ending(ChangeResult::file_problem, users_opened.status);
    }
    // A step that fails puts the cleared votes back too: a topic that stays is whole.
    UndoableWrites writes;
    FileStatus status = users_opened.file ? clear_votes(writes, *users_opened.file, slot) : FileStatus();
    if (status.ok()) {
        const auto in_use = std::span<const std::uint8_t>(held.image).subspan(topic_offset::kInUse, kInt16Size);
        status = writes.write(topics, topic_position(slot) + topic_offset::kInUse, kZero16, in_use);
    }
    if (status.ok()) status = topics.sync();
    // The slot's settings go last: a run cut short before leaves them to a free slot,
    // where the next topic's guard, or its storing, sets them aside.
    const bool has_settings = held.settings.state == SettingsFile::State::sound &&
                              held.settings.slots[static_cast<std::size_t>(slot)] != TopicSettings{};
    if (status.ok() && has_settings) {
        status = write_slot_settings(writes, held.settings, slot, TopicSettings{});
        if (status.ok()) status = held.settings.file->sync();
    }
    if (!status.ok()) return ending(writes.take_back(), std::move(status));
    return ending(ChangeResult::stored);
}

}  // namespace plebix
