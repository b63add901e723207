#include "store/vote_store.hpp"

#include <array>
#include <cerrno>

#include "store/file_problem.hpp"
#include "store/record_block.hpp"
#include "store/record_scan.hpp"

namespace plebix {
namespace {

DeleteOutcome ending(ChangeResult result, std::string problem = {}) {
    DeleteOutcome outcome;
    outcome.result = result;
    outcome.problem = std::move(problem);
    return outcome;
}

constexpr std::array<std::uint8_t, 2> kZero16{0, 0};

// Sets vote[slot] to 0 in every whole record that holds a vote there; only those two
// bytes of a record are written. A hole holds no votes.
bool clear_votes(SharedFile& users, int slot) {
    RecordScan scan(users, kUserRecordSize, true);
    bool written = true;
    const bool read = scan.each([&](std::int64_t index, std::span<const std::uint8_t> record) {
        if (image_int16(record, vote_offset(slot)) == 0) return true;
        written = users.write_at(user_position(index) + vote_offset(slot), kZero16);
        return written;
    });
    return read && written && users.sync();
}

}  // namespace

DeleteOutcome VoteStore::delete_topic(int slot, const TopicRecord& as_shown) {
    HeldTopic held = hold_shown_topic(slot, as_shown);
    if (!held.file) return ending(held.refusal, std::move(held.problem));
    SharedFile& topics = *held.file;

    // The votes go before the topic: a run cut short in between leaves a topic whose
    // counts a repair recounts to nothing, never a free slot that callers still hold
    // votes in, which a new topic there would inherit.
    OpenedShared users_opened = open(kUserFileName, Access::read_write);
    if (users_opened.file) {
        if (!clear_votes(*users_opened.file, slot)) {
            return ending(ChangeResult::file_problem, file_problem_line(kUserFileName, "written", errno));
        }
    } else if (!users_opened.missing()) {
        return ending(ChangeResult::file_problem, users_opened.problem);
    }

    if (!topics.write_at(topic_position(slot) + topic_offset::kInUse, kZero16) || !topics.sync()) {
        return ending(ChangeResult::file_problem, file_problem_line(kTopicFileName, "written", errno));
    }
    return ending(ChangeResult::stored);
}

}  // namespace plebix
