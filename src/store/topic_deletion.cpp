#include "store/vote_store.hpp"

#include <array>
#include <cerrno>

#include "store/file_problem.hpp"
#include "store/record_block.hpp"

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
// bytes of a record are written.
bool clear_votes(SharedFile& users, int slot) {
    const std::optional<RecordBlock> block = RecordBlock::read(users, kUserRecordSize, kNoLimit);
    if (!block) return false;
    for (int index = 0; index < block->count(); ++index) {
        if (image_int16(block->record(index), vote_offset(slot)) == 0) continue;
        if (!users.write_at(user_position(index) + vote_offset(slot), kZero16)) return false;
    }
    return users.sync();
}

}  // namespace

DeleteOutcome VoteStore::delete_topic(int slot, const TopicRecord& as_shown) {
    if (slot < 0 || slot >= kMaxTopics) return ending(ChangeResult::topic_gone);

    OpenedShared topics_opened = open(kTopicFileName, Access::read_write);
    if (topics_opened.missing()) return ending(ChangeResult::topic_gone);
    if (!topics_opened.file) return ending(ChangeResult::file_problem, topics_opened.problem);
    SharedFile& topics = *topics_opened.file;
    if (slot >= whole_records(topics.size(), kTopicRecordSize, kMaxTopics)) return ending(ChangeResult::topic_gone);
    TopicImage image;
    if (!topics.read_at(topic_position(slot), image)) {
        return ending(ChangeResult::file_problem, file_problem_line(kTopicFileName, "read", errno));
    }
    if (!same_topic(decode_topic(image), as_shown)) return ending(ChangeResult::topic_gone);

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
