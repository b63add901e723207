#include "store/record_block.hpp"
#include "store/vote_store.hpp"

namespace plebix {

std::vector<ActiveIdxEntry> VoteStore::build_active_idx() {
    std::vector<ActiveIdxEntry> index;
    const std::optional<RecordBlock> topics = read_topic_block();
    if (!topics) return index;
    index.reserve(static_cast<std::size_t>(topics->count()));
    for (int slot = 0; slot < topics->count(); ++slot) {
        const auto image = fixed<kTopicRecordSize>(topics->record(slot));
        if (image_int16(image, topic_offset::kInUse) == 0) continue;
        const TopicRecord record = decode_topic(image);
        index.push_back({static_cast<std::int16_t>(slot), sum_choice_votes(record), record.topic_text});
    }
    return index;
}

}  // namespace plebix
