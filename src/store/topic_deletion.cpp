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

// Sets vote[slot] to 0 in every whole record that holds a vote there; only those two
// bytes of a record are written. A hole holds no votes.
FileStatus clear_votes(UndoableWrites& writes, SharedFile& users, int slot) {
    RecordScan scan(users, kUserRecordSize, true);
    return scan.each([&](std::int64_t index, std::span<const std::uint8_t> record) {
        const auto vote = record.subspan(vote_offset(slot), kInt16Size);
        if (image_int16(vote, 0) != 0) writes.write(users, user_position(index) + vote_offset(slot), kZero16, vote);
        return true;
    });
}

}  // namespace

DeleteOutcome VoteStore::store_topic_deletion(int slot, const TopicRecord& as_shown) {
    HeldTopic held = hold_shown_topic(slot, as_shown);
    if (!held.file) return ending(held.refusal, std::move(held.status));
    SharedFile& topics = *held.file;

    // The votes and the slot go as one change: never a free slot that callers still hold
    // votes in, which a new topic there would inherit.
    OpenedShared users_opened = open(kUserFileName, Access::read_write);
    if (!users_opened.file && !users_opened.missing()) {
        return ending(ChangeResult::file_problem, users_opened.status);
    }
    // One change: a step that fails puts the cleared votes back too, so a topic that stays
    // is whole.
    UndoableWrites writes;
    FileStatus status = users_opened.file ? clear_votes(writes, *users_opened.file, slot) : FileStatus();
    if (!status.ok()) return ending(ChangeResult::file_problem, std::move(status));
    const auto in_use = std::span<const std::uint8_t>(held.image).subspan(topic_offset::kInUse, kInt16Size);
    writes.write(topics, topic_position(slot) + topic_offset::kInUse, kZero16, in_use);
    // The slot's settings go in the same change: a free slot never keeps them for the next
    // topic there.
    const bool has_settings = held.settings.state == SettingsFile::State::sound &&
                              held.settings.slots[static_cast<std::size_t>(slot)] != TopicSettings{};
    if (has_settings) {
        status = write_slot_settings(writes, held.settings, slot, TopicSettings{});
        if (!status.ok()) return ending(ChangeResult::file_problem, std::move(status));
    }
    const std::vector<SharedFile*> files =
        held_files(topics, held.settings, users_opened.file ? &*users_opened.file : nullptr);
    const ChangeResult result = apply(writes, *held.journal, files, status);
    return ending(result, std::move(status));
}

}  // namespace plebix
