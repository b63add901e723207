#include "store/record_block.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// Only the fields an entry needs are taken from the image: decoding all 51 texts of every
// record would cost most of the rebuild, which runs after every change.
ActiveIdxEntry entry_for(int slot, std::span<const std::uint8_t, kTopicRecordSize> image) {
    TopicRecord counts;
    counts.choice_count = image_int16(image, topic_offset::kChoiceCount);
    for (int k = 0; k < kMaxChoices; ++k) counts.choices[k].votes = image_int16(image, choice_votes_offset(k));
    return {static_cast<std::int16_t>(slot), sum_choice_votes(counts), decode_topic_text(image)};
}

}  // namespace

std::vector<ActiveIdxEntry> VoteStore::build_active_idx() {
    std::vector<ActiveIdxEntry> index;
    const std::optional<RecordBlock> topics = read_topic_block();
    if (!topics) return index;
    index.reserve(static_cast<std::size_t>(topics->count()));
    for (int slot = 0; slot < topics->count(); ++slot) {
        const auto image = fixed<kTopicRecordSize>(topics->record(slot));
        if (image_int16(image, topic_offset::kInUse) != 0) index.push_back(entry_for(slot, image));
    }
    return index;
}

}  // namespace plebix
